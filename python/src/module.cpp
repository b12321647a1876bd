// qvalea._core: the library's streams for Python. _core.Stream is the stream a qvalea.BitGenerator owns
// (words, saved states, engine fields, seeking and jumps, the bitgen_t and the lock numpy's Generator
// takes); _install_stream_methods gives qvalea.Stream, numpy's Generator subclass, its draws over it.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "bindings.h"
#include "dask_blocks.h"
#include "numpy_distributions.h"
#include "py_stream.h"
#include "qvalea/bitgen.hpp"
#include "qvalea/seeds.hpp"
#include "qvalea/stream.hpp"

namespace py = pybind11;
using qvalea_python::PyStream;

namespace {

// The lock of a stream, as numpy's Generator and Python code take a threading.Lock (`with lock:`,
// acquire, release). It is the stream's own lock, which every draw of qvalea.Stream takes as well; a
// thread that waits for it gives up the GIL meanwhile. The same thread may take it again. A type of the
// C API, not of pybind11: numpy takes it around every scalar draw, so entering and leaving cost no more
// than threading.Lock's.
struct LockObject {
  // A strong reference: lock_of moves one in and lock_free gives it back. It is what keeps the
  // stream pointer below valid, since that points into the C++ object this Python object holds.
  PyObject_HEAD PyObject* owner;  // the _core.Stream, kept alive
  // Borrowed, never freed here. The methods use it without a null check, so a LockObject must not
  // reach Python before lock_of has set it.
  PyStream* stream;
};

// Returns whether the lock was taken. With blocking false the timeout is ignored and one try
// decides. Otherwise a negative timeout waits without limit, and 0 or more waits at most that many
// seconds: 0.5 gives up after half a second and returns false.
bool take_lock(PyStream& stream, bool blocking, double timeout) {
  auto& mutex = stream.mutex();
  // The uncontended case ends here with the GIL still held, which spares the cost of giving it up
  // and taking it back.
  if (mutex.try_lock()) return true;
  if (!blocking) return false;
  bool taken = true;
  // The wait must not hold the GIL: the thread that has the lock may need the GIL before it can
  // reach its unlock, and then neither would go on. The macro opens a block of its own, so taken
  // is declared before it to be visible after it.
  Py_BEGIN_ALLOW_THREADS;
  if (timeout < 0)
    mutex.lock();
  else
    taken = mutex.try_lock_for(std::chrono::duration<double>(timeout));
  Py_END_ALLOW_THREADS;
  return taken;
}

// A timeout of -1 waits until the lock is there, so the result of take_lock carries no news and is
// dropped. The value bound by `with lock as x` is True, not the lock object.
PyObject* lock_enter(PyObject* self, PyObject*) {
  take_lock(*reinterpret_cast<LockObject*>(self)->stream, true, -1);
  Py_RETURN_TRUE;
}

// The three exception arguments of the with protocol arrive as a plain array and are ignored. None
// counts as false, so an exception raised in the with body goes on to the caller.
PyObject* lock_exit(PyObject* self, PyObject* const*, Py_ssize_t) {
  reinterpret_cast<LockObject*>(self)->stream->mutex().unlock();
  Py_RETURN_NONE;
}

// Both arguments are optional, and the parser leaves the variable of a missing one untouched, so
// the initial values below are the defaults: acquire() waits without limit, and acquire(False)
// tries once.
PyObject* lock_acquire(PyObject* self, PyObject* args, PyObject* keywords) {
  static const char* names[] = {"blocking", "timeout", nullptr};
  int blocking = 1;
  double timeout = -1;
  // The format p stores the truth value of its argument in an int, which is why blocking is an int
  // here and not a bool; d stores a double. On failure the parser has already set the Python
  // error.
  if (!PyArg_ParseTupleAndKeywords(args, keywords, "|pd", const_cast<char**>(names), &blocking, &timeout))
    return nullptr;
  return PyBool_FromLong(take_lock(*reinterpret_cast<LockObject*>(self)->stream, blocking != 0, timeout));
}

PyObject* lock_release(PyObject* self, PyObject*) {
  reinterpret_cast<LockObject*>(self)->stream->mutex().unlock();
  Py_RETURN_NONE;
}

// Finds out by trying to take the lock. A try that works is undone at once, so the lock's state is
// the same after the call. The answer can be out of date by the time the caller reads it.
PyObject* lock_locked(PyObject* self, PyObject*) {
  auto& mutex = reinterpret_cast<LockObject*>(self)->stream->mutex();
  if (!mutex.try_lock()) Py_RETURN_TRUE;
  mutex.unlock();
  Py_RETURN_FALSE;
}

// An instance of a heap type holds a reference to its type, taken by tp_alloc, so the type has to
// be released here too. It is read first and released last, because self is gone after tp_free.
// Dropping the owner may destroy the stream, so the stream pointer is not used from there on.
void lock_free(PyObject* self) {
  PyTypeObject* type = Py_TYPE(self);
  Py_XDECREF(reinterpret_cast<LockObject*>(self)->owner);
  type->tp_free(self);
  Py_DECREF(type);
}

// The flags must agree with each function's real parameters, since the casts hide a mismatch from
// the compiler: METH_FASTCALL passes an array and a count, METH_VARARGS with METH_KEYWORDS a tuple
// and a dict. The intermediate cast to void (*)() avoids the warning about incompatible function
// types. The type's method descriptors point into this array, so it has to be static.
PyMethodDef kLockMethods[] = {
    {"__enter__", lock_enter, METH_NOARGS, nullptr},
    {"__exit__", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&lock_exit)), METH_FASTCALL,
     nullptr},
    {"acquire", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&lock_acquire)),
     METH_VARARGS | METH_KEYWORDS,
     "acquire(blocking=True, timeout=-1): takes the lock; False if it could not."},
    {"release", lock_release, METH_NOARGS, "Gives the lock back."},
    {"locked", lock_locked, METH_NOARGS, "Whether a thread holds the lock."},
    {nullptr, nullptr, 0, nullptr}};

PyType_Slot kLockSlots[] = {{Py_tp_dealloc, reinterpret_cast<void*>(&lock_free)},
                            {Py_tp_methods, kLockMethods},
                            {Py_tp_doc, const_cast<char*>("The lock of a qvalea stream.")},
                            {0, nullptr}};
// Python code cannot call the type to make a Lock, which would have no owner and a null stream.
// lock_of goes through tp_alloc directly and is not held up by the flag.
PyType_Spec kLockSpec{"qvalea._core.Lock", sizeof(LockObject), 0,
                      Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, kLockSlots};

// The type is made on the first call, which is the one in the module's initialisation, and shared
// from then on. The reference that PyType_FromSpec returns is never given up, so the pointer stays
// valid for the whole process.
PyTypeObject* lock_type() {
  static PyTypeObject* type = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&kLockSpec));
  if (type == nullptr) throw py::error_already_set();
  return type;
}

// Makes a new Lock object at each call, but all those of one stream work on the same mutex, so
// `stream.lock` read twice gives two objects that exclude each other's threads. The cast comes
// first and throws if owner is not a _core.Stream, before anything is allocated.
py::object lock_of(py::object owner) {
  PyStream& stream = owner.cast<PyStream&>();
  PyTypeObject* type = lock_type();
  auto* lock = reinterpret_cast<LockObject*>(type->tp_alloc(type, 0));
  if (lock == nullptr) throw py::error_already_set();
  // The owner is released into the lock only once the allocation has worked. Before that, an
  // exception leaves the reference with the py::object, which drops it by itself.
  lock->owner = owner.release().ptr();
  lock->stream = &stream;
  // tp_alloc returned a new reference, so it is taken over here. Borrowing would add a second one,
  // and the lock and its stream would never be freed.
  return py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(lock));
}

// One dict per method, in the order of qvalea::methods(). The Python side reads the rows by these
// key strings, so they have to be renamed on both sides together.
py::list method_table() {
  py::list table;
  for (const qvalea::MethodInfo& info : qvalea::methods()) {
    py::dict row;
    row["name"] = info.name;
    row["engine"] = info.engine;
    row["description"] = info.description;
    row["seed_bits"] = info.seed_bits;
    row["max_seed"] = info.max_seed;
    row["max_key"] = info.max_key;
    row["native_bits"] = info.native_bits;
    row["seekable"] = info.seekable;
    row["available"] = info.available;
    table.append(row);
  }
  return table;
}

// The shortest of repeats fills of n standard normals by qvalea::Stream::fill_normal, in seconds: the
// C++ array form the benchmark compares Stream.normal(size=n) with.
double time_cpp_fill_normal(const std::string& method, uint64_t seed, int64_t n, int repeats) {
  // The stream and the array are made before the clock starts, and the vector's zero fill has
  // already written to its memory, so neither counts in the first repeat. A negative n becomes a
  // huge size_t, which the vector refuses with a length error that pybind11 raises as ValueError.
  qvalea::Stream stream(method, seed);
  std::vector<double> out(static_cast<size_t>(n));
  // Larger than a real measurement, so the first repeat replaces it. With repeats of 0 or less the
  // loop does not run and 1e300 itself is returned.
  double best = 1e300;
  // The loop touches no Python object, so other Python threads may run during it. The GIL is back
  // when this object goes out of scope.
  py::gil_scoped_release release;
  // The stream is not reset between repeats: each fill overwrites the array with the next n
  // normals, not the same ones again.
  for (int r = 0; r < repeats; ++r) {
    const auto start = std::chrono::steady_clock::now();
    stream.fill_normal(out);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = took.count() < best ? took.count() : best;
  }
  return best;
}

PyStream& core(py::handle owner) {
  return qvalea_python::core_of(owner);
}

// random() without arguments, the everyday scalar call, without pybind11's argument dispatch: one
// double under the stream's lock. It is a method descriptor of qvalea.Stream, which Python calls without
// binding a method object first, as it calls numpy's own. Every other call, and any failure, goes on to
// the full method, which draws nothing before it has checked its arguments.
PyObject* full_random = nullptr;

// Called by the vectorcall convention: args holds count positional values followed by one value
// for each name in names, which may be null. References in args belong to the caller.
PyObject* random_scalar_or_full(PyObject* self, PyObject* const* args, Py_ssize_t count, PyObject* names) {
  // Only a call with no arguments at all takes the short way. random(size=None) asks for the same
  // thing but has a keyword, so it goes to the full method.
  if (count == 0 && (names == nullptr || PyTuple_GET_SIZE(names) == 0)) {
    // Interned once and kept, so the attribute lookup need not build a string for each draw.
    static PyObject* const kCore = PyUnicode_InternFromString("_core");
    if (PyObject* held = PyObject_GetAttr(self, kCore)) {
      const py::object core_object = py::reinterpret_steal<py::object>(held);
      // The caster is used directly because its load reports a wrong type by returning false,
      // where py::cast would throw. The false argument forbids implicit conversions.
      py::detail::make_caster<PyStream> caster;
      // The interpreter calls this function as plain C, which a C++ exception must not pass
      // through, so what the caster or the draw throws is stopped here and the call falls through
      // to the full method.
      try {
        if (caster.load(core_object, false)) {
          PyStream& stream = py::detail::cast_op<PyStream&>(caster);
          const double x = stream.draw_one([&](qvalea::Stream&) { return stream.random_double(); });
          return PyFloat_FromDouble(x);
        }
      } catch (...) {  // the full method raises the Python error
      }
    } else {
      // The full method must not be called with an error already set. It looks for `_core` itself
      // and raises the error anew if that is still missing.
      PyErr_Clear();
    }
  }
  // The full method is a plain function that expects self as its first argument, so the array is
  // rebuilt with self in front. For random(3, dtype="float32"), count and keywords are both 1, the
  // array is {self, 3, "float32"}, and the positional count passed on is 2; keyword values are not
  // part of that count. The array only borrows its references, which the caller holds during the
  // call.
  const Py_ssize_t keywords = names == nullptr ? 0 : PyTuple_GET_SIZE(names);
  std::vector<PyObject*> with_self(static_cast<size_t>(count + keywords + 1));
  with_self[0] = self;
  std::copy(args, args + count + keywords, with_self.begin() + 1);
  return PyObject_Vectorcall(full_random, with_self.data(), static_cast<size_t>(count + 1), names);
}

// Puts the scalar path of random in front of the full method defined on cls.
void speed_up_scalar_random(py::handle cls) {
  // The descriptor keeps a pointer to this definition, not a copy, so it must outlive the class
  // and is static.
  static PyMethodDef definition{
      "random", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&random_scalar_or_full)),
      METH_FASTCALL | METH_KEYWORDS, nullptr};
  // Read from the class's __dict__ because an ordinary attribute lookup would already unwrap the
  // instance method, and the macro below, which checks no type, needs the wrapper itself. The full
  // random must therefore have been defined on cls before.
  const py::object method = cls.attr("__dict__")["random"];
  // This is a borrowed reference. The setattr at the end replaces the class's entry, which could
  // free the full method, so a reference of its own is taken.
  full_random = PyInstanceMethod_GET_FUNCTION(method.ptr());
  Py_INCREF(full_random);  // kept for the life of the process
  // The full method's signature and text, with the descriptor's own self.
  static const std::string doc = "random($self, /, size=None, dtype='float64', out=None)\n--\n\n" +
                                 py::str(py::handle(full_random).attr("__doc__")).cast<std::string>();
  // ml_doc is a bare pointer, which is why the text it points to is static as well.
  definition.ml_doc = doc.c_str();
  // A method descriptor checks that self is an instance of cls before it calls, so
  // random_scalar_or_full gets no other kind of object.
  PyObject* descriptor = PyDescr_NewMethod(reinterpret_cast<PyTypeObject*>(cls.ptr()), &definition);
  if (descriptor == nullptr) throw py::error_already_set();
  py::setattr(cls, "random", py::reinterpret_steal<py::object>(descriptor));
}

// qvalea.Stream's draws, defined on the Python class: each reaches the stream through the instance's
// `_core`. The docstrings start with the text signature inspect reads.
void install_stream_methods(py::object cls) {
  using qvalea_python::define_method;
  // Applies to the functions made while this object lives. A signature line from pybind11 would
  // otherwise stand before the text signature, which has to come first to be recognised.
  py::options options;
  options.disable_function_signatures();
  define_method(
      cls, "random",
      [](py::handle self, const py::object& size, const py::object& dtype, const py::object& out) {
        return qvalea_python::draw_random(core(self), size, dtype, out);
      },
      py::arg("size") = py::none(), py::arg("dtype") = py::str("float64"), py::arg("out") = py::none(),
      "random($capsule, self, /, size=None, dtype='float64', out=None)\n--\n\n"
      "Floats in [0, 1), as numpy's Generator.random: the top 53 bits of a next64 word over 2**53\n"
      "(float32: the top 24 bits of a next32 word over 2**24).\n\n"
      "Parameters\n----------\nsize : int or tuple of ints, optional\n    The output shape; None gives one "
      "float.\n"
      "dtype : dtype, optional\n    float64 or float32.\nout : ndarray, optional\n    A contiguous array of "
      "that dtype to fill; it is returned.\n\nReturns\n-------\nout : float or ndarray\n\n"
      "Examples\n--------\n>>> import qvalea\n>>> qvalea.Stream(\"FRY4X64\", "
      "seed=7).random(3).shape\n(3,)\n");
  // Has to follow the definition of random just above, which it looks up in the class and then
  // replaces.
  speed_up_scalar_random(cls);
  define_method(
      cls, "integers",
      [](py::handle self, const py::object& low, const py::object& high, const py::object& size,
         const py::object& dtype, bool endpoint) {
        return qvalea_python::draw_integers(core(self), low, high, size, dtype, endpoint);
      },
      py::arg("low"), py::arg("high") = py::none(), py::arg("size") = py::none(),
      py::arg("dtype") = py::str("int64"), py::arg("endpoint") = false,
      "integers($capsule, self, /, low, high=None, size=None, dtype='int64', endpoint=False)\n--\n\n"
      "Integers in [low, high), or [low, high] with endpoint=True (integers(high) is [0, high)), without\n"
      "bias, as qvalea::Stream::integers: a next64 word w gives low + w mod (high - low), and the words\n"
      "below 2**64 mod (high - low) are drawn again.\n\n"
      "Parameters\n----------\nlow, high : int or array_like of ints\n    The bounds, broadcast against "
      "each other and size.\nsize : int or tuple of ints, optional\n    The output shape.\n"
      "dtype : dtype, optional\n    Any integer dtype or bool.\nendpoint : bool, optional\n    Whether "
      "high is included.\n\nReturns\n-------\nout : numpy scalar or ndarray of dtype\n\n"
      "Raises\n------\nValueError\n    Bounds outside the dtype or an empty range.\nRuntimeError\n    A "
      "stream "
      "that repeats itself and never gives a word in range.\n\n"
      "Examples\n--------\n>>> import qvalea\n>>> qvalea.Stream(\"FRY4X64\", seed=7).integers(0, 10, "
      "size=3).shape\n(3,)\n");
  define_method(
      cls, "bytes",
      [](py::handle self, const py::object& length) {
        return qvalea_python::random_bytes(core(self), length);
      },
      py::arg("length"),
      "bytes($capsule, self, /, length)\n--\n\n"
      "length random bytes: next32 words in little-endian order, as numpy's Generator.bytes.\n\n"
      "Parameters\n----------\nlength : int\n\nReturns\n-------\nout : bytes\n\n"
      "Examples\n--------\n>>> import qvalea\n>>> len(qvalea.Stream(\"FRY4X64\", seed=7).bytes(5))\n5\n");
  // One method per row of the numpy distribution table. The index is captured by value, so each
  // method keeps its own row after the loop has moved on. The arguments are handed over unparsed,
  // and draw_numpy_distribution sorts them out by that row.
  for (size_t index = 0; index < qvalea_python::numpy_distribution_count(); ++index)
    define_method(
        cls, qvalea_python::numpy_distribution_name(index),
        [index](py::handle self, py::args args, py::kwargs kwargs) {
          return qvalea_python::draw_numpy_distribution(core(self), index, args, kwargs);
        },
        qvalea_python::numpy_distribution_docstring(index).c_str());
  define_method(
      cls, "randperm",
      [](py::handle self, py::object values) {
        // The same function serves randperk below: the final false marks the full permutation, for
        // which k is passed as 0.
        qvalea_python::randperm(core(self), std::move(values), 0, false);
      },
      py::arg("values"),
      "randperm($capsule, self, /, values)\n--\n\n"
      "Permutes a one-dimensional array or a list in place with exactly RANDPERM's exchanges.\n\n"
      "Parameters\n----------\nvalues : ndarray or list\n\nExamples\n--------\n>>> import numpy as np, "
      "qvalea\n"
      ">>> fruit = np.array([\"apple\", \"pear\", \"fig\", \"plum\", \"kiwi\"])\n>>> "
      "qvalea.Stream(seed=5).randperm(fruit)\n");
  define_method(
      cls, "randperk",
      [](py::handle self, py::object values, const py::object& k) {
        // A bool has __index__, being an int in Python, so it is refused first. The rest of the
        // test lets through floats and integer types, numpy's included, and stops strings, which
        // the conversion to float below would otherwise parse: "3" would become 3.0.
        if (PyBool_Check(k.ptr()) || !(PyFloat_Check(k.ptr()) || py::hasattr(k, "__index__")))
          throw py::type_error("randperk: k must be a number, not " +
                               std::string(py::str(k.get_type().attr("__name__"))));
        // k travels as a double and is not rounded here, so 3 arrives as 3.0 and 2.5 as 2.5.
        qvalea_python::randperm(core(self), std::move(values), py::cast<double>(py::float_(k)), true);
      },
      py::arg("values"), py::arg("k"),
      "randperk($capsule, self, /, values, k)\n--\n\n"
      "Puts a random k-permutation of the values first, in place, with exactly RANDPERK's exchanges.\n\n"
      "Parameters\n----------\nvalues : ndarray or list\nk : int\n    From 1 to len(values).\n\n"
      "Examples\n--------\n>>> import numpy as np, qvalea\n>>> values = np.arange(10)\n"
      ">>> qvalea.Stream(seed=5).randperk(values, 3)\n");
  define_method(
      cls, "_k_permutation",
      [](py::handle self, int64_t n, int64_t k) { return qvalea_python::k_permutation(core(self), n, k); },
      py::arg("n"), py::arg("k"));
  // The array argument is converted to contiguous doubles if it is not so already, in which case
  // fill_vectors reads a copy and not the caller's array.
  define_method(
      cls, "_fill_vectors",
      [](py::handle self, size_t index, const std::vector<double>& values,
         const py::array_t<double, py::array::c_style | py::array::forcecast>& list,
         int64_t count) { return qvalea_python::fill_vectors(core(self), index, values, list, count); },
      py::arg("index"), py::arg("values"), py::arg("list"), py::arg("count"));
  define_method(
      cls, "_draw_host",
      [](py::handle self, const std::string& name, const py::tuple& parameters, const py::object& size) {
        return qvalea_python::draw_host(core(self), name, parameters, size);
      },
      py::arg("name"), py::arg("parameters"), py::arg("size"));
}

}  // namespace

PYBIND11_MODULE(_core, m) {
  m.doc() = "The qvalea streams (qvalea::Stream) for Python.";
  // Set before the classes and functions below exist, so no stream made through this module can
  // send a message before the handler is in place.
  qvalea::set_message_handler(qvalea_python::handle_message);
  // The module attribute takes a reference of its own, and the one lock_type keeps is left alone.
  // The call also creates the type, so a failure to do that shows at import and not at the first
  // use of a lock.
  m.attr("Lock") = py::reinterpret_borrow<py::object>(reinterpret_cast<PyObject*>(lock_type()));
  // Every binding takes the stream by reference: pybind11 refuses an instance whose __init__ never ran
  // for a reference, where a member function pointer would be called on null.
  py::class_<PyStream> cls(m, "Stream");
  cls.def(py::init<const std::string&, const py::object&, const py::object&, uint64_t>(), py::arg("method"),
          py::arg("seed") = py::none(), py::arg("key") = py::none(), py::arg("key_offset") = 0)
      .def(py::init<const PyStream&>(), py::arg("other"), "A copy that continues from the same position.")
      .def_property_readonly("method", [](PyStream& self) { return self.method_name(); })
      .def_property_readonly("description", [](PyStream& self) { return self.stream().description(); })
      .def_property_readonly("seed", [](PyStream& self) { return self.stream().initial_seed(); })
      .def_property_readonly("key", [](PyStream& self) { return self.stream().key(); })
      .def_property_readonly("key_offset", [](PyStream& self) { return self.key_offset(); })
      .def_property_readonly("native_bits", [](PyStream& self) { return self.stream().native_bits(); })
      .def_property_readonly("lock", [](py::object self) { return lock_of(std::move(self)); })
      .def("_fill_bitgen", [](PyStream& self, const py::capsule& capsule) { self.fill_bitgen(capsule); })
      .def("_equals", [](PyStream& self, PyStream& other) { return self.equals(other); })
      .def("_save", [](PyStream& self) { return self.save(); })
      .def(
          "_restore", [](PyStream& self, const py::bytes& saved) { self.restore(saved); }, py::arg("saved"))
      .def("_fields", [](PyStream& self) { return self.fields(); })
      .def(
          "_restore_fields",
          [](PyStream& self, const py::list& fields, uint64_t key_offset) {
            self.restore_fields(fields, key_offset);
          },
          py::arg("fields"), py::arg("key_offset"))
      .def(
          "random_raw",
          [](PyStream& self, const py::object& size) { return qvalea_python::native_words(self, size); },
          py::arg("size") = py::none(), "Native words: next64 on 64-bit engines, next32 on 32-bit ones.")
      .def(
          "next64",
          [](PyStream& self, const py::object& size) {
            return qvalea_python::generated_words<uint64_t>(self, size);
          },
          py::arg("size") = py::none(), "64-bit words (two native words each on 32-bit engines).")
      .def(
          "next32",
          [](PyStream& self, const py::object& size) {
            return qvalea_python::generated_words<uint32_t>(self, size);
          },
          py::arg("size") = py::none(), "32-bit words.")
      .def(
          "_integers_by_word",
          [](PyStream& self, int64_t low, int64_t high, const py::object& size) {
            // Equal bounds would make the range 0 and the remainder below a division by zero;
            // reversed bounds would wrap to a huge range.
            if (high <= low) throw py::value_error("integers: needs low < high");
            // Subtracted as unsigned because the signed difference can overflow: from -2**63 to
            // 2**63 - 1 the range is 2**64 - 1, which fits only in uint64_t.
            const uint64_t range = static_cast<uint64_t>(high) - static_cast<uint64_t>(low);
            return qvalea_python::words<int64_t>(self, size, [&] {
              // The sum wraps modulo 2**64 and the cast brings it back to the signed value. With
              // low -5, high 5 and a word of 23, the range is 10, the remainder 3 and the result
              // -2. Exactly one next64 word per value means the i-th value depends on the i-th
              // word alone, at the price of a slight lean towards the low values when the range
              // does not divide 2**64.
              return static_cast<int64_t>(static_cast<uint64_t>(low) + self.stream().next64() % range);
            });
          },
          py::arg("low"), py::arg("high"), py::arg("size") = py::none(),
          "low + word % (high - low) for one next64 word per value, never drawn again (qvalea.dask's rule).")
      .def(
          "seek",
          [](PyStream& self, uint64_t position) {
            // The result leaves the callback through this captured variable, and the error is
            // raised only after run has returned.
            bool moved = false;
            self.run(0, [&] { moved = self.stream().seek(position); });
            if (!moved)
              throw py::value_error("method " + self.method_name() +
                                    " cannot seek (only the Threefry engines can)");
          },
          py::arg("position"),
          "The next native word becomes word `position` (from 0) of those the stream gave since seeding.")
      .def(
          "_mersenne_jump",
          [](PyStream& self, uint64_t jumps) {
            // Unlike seek, an engine that cannot do this is reported by the return value and not
            // by an exception, so the caller can choose another way.
            bool jumped = false;
            self.run(qvalea_python::kReleaseGilFrom,
                     [&] { jumped = qvalea::mersenne_jump(self.stream(), jumps); });
            return jumped;
          },
          py::arg("jumps"),
          "Mersenne Twisters: moves on by jumps * 2**128 native words; False for other engines.")
      .def("_advance", &qvalea_python::advance, py::arg("n"),
           "Skips n native words as if they had been drawn (engines that jump: Threefry, PCG).");
  m.def(
      "_child_key",
      [](uint64_t parent_key, uint64_t index, uint64_t max_key) {
        // Turns the library's error into a ValueError with the same message, since it is the
        // arguments that were refused.
        try {
          return qvalea::child_key(parent_key, index, max_key);
        } catch (const qvalea::Error& error) {
          throw py::value_error(error.what());
        }
      },
      py::arg("parent_key"), py::arg("index"), py::arg("max_key"),
      "The key of child `index` of a stream under parent_key (qvalea/seeds.hpp).");
  // Called from Python with the finished class, since qvalea.Stream is defined there and not in
  // this module. Until then full_random is null, which does no harm because the descriptor that
  // uses it is made in the same call.
  m.def("_install_stream_methods", &install_stream_methods, py::arg("cls"));
  m.def("_distributions", &qvalea_python::distribution_table);
  m.def("_host_table", &qvalea_python::host_distribution_table);
  m.def("_methods", &method_table);
  // Asks the library at each call, so the answer is not fixed at import.
  m.def("_default_method", [] { return qvalea::default_method(qvalea::MethodUse::stream); });
  m.def("_numpy_names", &qvalea_python::numpy_distribution_table);
  m.def("_time_cpp_fill_normal", &time_cpp_fill_normal, py::arg("method"), py::arg("seed"), py::arg("n"),
        py::arg("repeats"));
  qvalea_python::add_dask_blocks(m);
}
