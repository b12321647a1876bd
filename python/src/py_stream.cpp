// A stream for Python: its set-up with the library's messages, copies, saved states and engine fields,
// the bitgen_t numpy draws through, and the guard that ends loops on a stream that repeats itself.
#include "py_stream.h"

#include <pybind11/pybind11.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "qvalea/bitgen.hpp"
#include "qvalea/state.hpp"

namespace qvalea_python {

namespace {

// Messages of the library: while a stream is being set up on this thread they are collected (a warning
// there, such as a mapped seed, makes the set-up fail), otherwise printed to stderr as the library does.
thread_local std::vector<qvalea::Message>* collected_messages = nullptr;

class CollectMessages {
 public:
  CollectMessages() : previous_(collected_messages) { collected_messages = &messages_; }
  ~CollectMessages() { collected_messages = previous_; }
  CollectMessages(const CollectMessages&) = delete;
  CollectMessages& operator=(const CollectMessages&) = delete;
  const std::vector<qvalea::Message>& messages() const { return messages_; }

 private:
  std::vector<qvalea::Message>* previous_;
  std::vector<qvalea::Message> messages_;
};

// A seed or key as Python gives it: None for none (an automatic seed) or a whole number of 64 bits (0 is
// the seed 0). Floats never reach here: the package refuses them before the stream is made.
std::optional<qvalea::Number> number_argument(const py::object& value, const char* what) {
  if (value.is_none()) return std::nullopt;
  if (PyBool_Check(value.ptr()) || PyFloat_Check(value.ptr()) || !py::hasattr(value, "__index__"))
    throw py::type_error(std::string(what) + " must be an int, not " +
                         std::string(py::str(value.get_type().attr("__name__"))));
  // Whether the method takes it is the stream's decision; here only what no 64-bit integer holds.
  const py::int_ whole(value);
  if (whole < py::int_(INT64_MIN) || whole > py::int_(UINT64_MAX))
    throw py::value_error(std::string(what) + " must be from 0 to 2**64 - 1, not " +
                          py::repr(whole).cast<std::string>());
  if (whole < py::int_(0)) return qvalea::Number(whole.cast<int64_t>());
  return qvalea::Number(whole.cast<uint64_t>());
}

}  // namespace

void handle_message(const qvalea::Message& message) {
  if (collected_messages != nullptr) {
    collected_messages->push_back(message);
    return;
  }
  static constexpr const char* kPrefixes[] = {"", "", "NOTE: ", "WARNING: ", "ERROR: "};
  const char* prefix = message.level >= 0 && message.level <= 4 ? kPrefixes[message.level] : "";
  std::fprintf(stderr, "%s%s\n", prefix, message.text.c_str());
}

qvalea::Stream strict_stream(const std::string& method, const py::object& seed, const py::object& key,
                             uint64_t key_offset) {
  qvalea::StreamOptions options{method, number_argument(seed, "seed"), number_argument(key, "key"),
                                key_offset};
  options.automatic_seed = !options.seed;  // seed=None: a fresh seed, as numpy's
  CollectMessages collect;
  std::optional<qvalea::Stream> stream;
  try {
    stream.emplace(options);
  } catch (const qvalea::Error& error) {
    throw py::value_error(error.what());
  }
  std::string warnings;
  for (const qvalea::Message& message : collect.messages()) {
    if (message.level < 3) continue;
    warnings += (warnings.empty() ? "" : "; ") + message.text;
  }
  if (!warnings.empty()) throw py::value_error(warnings);
  return std::move(*stream);
}

PyStream::PyStream(const std::string& method, const py::object& seed, const py::object& key,
                   uint64_t key_offset)
    : stream_(strict_stream(method, seed, key, key_offset)), key_offset_(key_offset) {
  bind_bitgen();
  ready_ = true;
}

PyStream::PyStream(const PyStream& other)
    : stream_((other.check(), other.stream_)), key_offset_(other.key_offset_) {
  bind_bitgen();
  ready_ = true;
}

void* PyStream::operator new(size_t bytes) {
  void* storage = ::operator new(bytes);
  std::memset(storage, 0, bytes);
  return storage;
}

void PyStream::operator delete(void* storage) {
  ::operator delete(storage);
}

void PyStream::check() const {
  if (!ready_) throw py::type_error("qvalea: __init__ was not called on this stream");
}

std::string PyStream::method_name() const {
  check();
  return stream_.method_name();
}

uint64_t PyStream::key_offset() const {
  check();
  return key_offset_;
}

bool PyStream::equals(PyStream& other) {
  check();
  other.check();
  if (&other == this) return true;
  std::scoped_lock lock(mutex_, other.mutex_);
  return stream_ == other.stream_ && key_offset_ == other.key_offset_;
}

void PyStream::fill_bitgen(const py::capsule& capsule) {
  check();
  auto* target = static_cast<bitgen_t*>(PyCapsule_GetPointer(capsule.ptr(), "BitGenerator"));
  if (target == nullptr) throw py::error_already_set();
  *target = bitgen_;
}

py::bytes PyStream::save() {
  std::vector<std::byte> bytes;
  run(0, [&] { bytes = stream_.save(); });
  return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void PyStream::restore(const py::bytes& saved) {
  check();
  const std::string_view view = saved;
  const std::span<const std::byte> bytes(reinterpret_cast<const std::byte*>(view.data()), view.size());
  try {
    const qvalea::Stream restored = qvalea::Stream::restore(bytes);
    run(0, [&] {
      qvalea::assign_in_place(stream_, restored);
      key_offset_ = stream_.key_offset();
    });
  } catch (const qvalea::Error& error) {
    throw py::value_error(error.what());
  }
}

py::list PyStream::fields() {
  std::vector<qvalea::StateField> fields;
  run(0, [&] { fields = qvalea::state_fields(stream_); });
  py::list list;
  for (const qvalea::StateField& field : fields) {
    py::list values;
    for (const uint64_t value : field.values)
      values.append(py::int_(value));
    list.append(py::make_tuple(field.name, field.bits, values));
  }
  return list;
}

void PyStream::restore_fields(const py::list& given, uint64_t key_offset) {
  check();
  std::vector<qvalea::StateField> fields;
  for (const py::handle item : given) {
    const py::tuple field = py::reinterpret_borrow<py::tuple>(item);
    qvalea::StateField read{field[0].cast<std::string>(), field[1].cast<int>(), {}};
    for (const py::handle value : field[2])
      read.values.push_back(value.cast<uint64_t>());
    fields.push_back(std::move(read));
  }
  try {
    const qvalea::Stream built = qvalea::stream_from_state(stream_.method_name(), fields);
    run(0, [&] {
      qvalea::assign_in_place(stream_, built);
      key_offset_ = key_offset;
    });
  } catch (const qvalea::Error& error) {
    throw py::value_error(error.what());
  }
}

// numpy calls the engine's own steps on its state, which restore() keeps in place; a stream whose slots
// have no such steps gives its words through the stream.
void PyStream::bind_bitgen() {
  const qvalea::EngineSteps steps = qvalea::engine_steps(stream_);
  if (steps.next_double != nullptr && steps.next_native != nullptr) {
    bitgen_.state = steps.state;
    bitgen_.next_uint64 = steps.next64;
    bitgen_.next_uint32 = steps.next32;
    bitgen_.next_double = steps.next_double;
    bitgen_.next_raw = steps.next_native;
    return;
  }
  bitgen_.state = this;
  bitgen_.next_uint64 = [](void* self) { return static_cast<PyStream*>(self)->stream_.next64(); };
  bitgen_.next_uint32 = [](void* self) { return static_cast<PyStream*>(self)->stream_.next32(); };
  bitgen_.next_double = [](void* self) { return static_cast<PyStream*>(self)->random_double(); };
  bitgen_.next_raw = [](void* self) { return static_cast<PyStream*>(self)->raw_word(); };
}

void RepeatGuard::check_for_repeat() {
  const bool power_of_two = (rounds_ & (rounds_ - 1)) == 0;
  if (rounds_ <= kLimit && !power_of_two) return;
  if (rounds_ <= kLimit) {
    std::vector<std::byte> now = stream_.save();
    if (snapshot_.empty() || now != snapshot_) {
      snapshot_ = std::move(now);
      return;
    }
  }
  throw std::runtime_error(std::string(what_) +
                           ": the stream repeats itself and gives no acceptable value (method " +
                           stream_.method_name() + ", seed " + std::to_string(stream_.initial_seed()) + ")");
}

PyStream& core_of(py::handle owner) {
  static PyObject* const kCore = PyUnicode_InternFromString("_core");
  PyObject* core = PyObject_GetAttr(owner.ptr(), kCore);
  if (core == nullptr) {
    PyErr_Clear();
    throw py::type_error("qvalea: __init__ was not called on this stream");
  }
  const py::object held = py::reinterpret_steal<py::object>(core);
  return py::cast<PyStream&>(held);
}

}  // namespace qvalea_python
