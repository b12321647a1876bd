// The host's name-value store: statuses, text sizes, every type, refused types and bad requests.
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "support/hosted_test.h"

namespace {

using qvtest::HostedTest;

using qvhost::kHostBadRequest;

// Checks the host's name-value store from two sides: the calls on context(), which take raw
// buffers, byte sizes and type codes, and the host object's own setters and get. Values set on one
// side are read back on the other, so both must agree on type and size. read and write wrap
// name_value_get and name_value_set for the StoreTest cases and pass name length 0. In a get call
// the size argument goes in as the capacity and comes back as the bytes stored. The environment
// case builds its own host and sets real process variables around it.
class StoreTest : public HostedTest {
 protected:
  // Reads name as type into a buffer of capacity bytes; the bytes after the capacity must stay put.
  QvStatus read(const char16_t* name, int32_t type, int64_t capacity, std::vector<uint8_t>& out,
                int64_t* stored = nullptr) {
    // Eight guard bytes follow the capacity, all 0xEE. A capacity of -4 counts as 0 here, so the
    // whole buffer is guard, while the call still receives -4.
    std::vector<uint8_t> buffer(static_cast<size_t>(capacity > 0 ? capacity : 0) + 8, 0xEE);
    int64_t size = capacity;
    const QvStatus status = context()->name_value_get(context(), name, 0, type, buffer.data(), &size);
    for (size_t i = static_cast<size_t>(capacity > 0 ? capacity : 0); i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], 0xEE) << "written past the capacity";
    }
    // The returned size must fit the capacity, since the next line copies that many bytes out of
    // the buffer.
    EXPECT_LE(size, capacity > 0 ? capacity : 0);
    out.assign(buffer.begin(), buffer.begin() + size);
    if (stored != nullptr) *stored = size;
    return status;
  }
  // size is in bytes, so text needs two per UTF-16 unit: u"abc" is written with 6.
  QvStatus write(const char16_t* name, int32_t type, const void* value, int64_t size) {
    return context()->name_value_set(context(), name, 0, 1, type, value, size, 0, 0);
  }
};

TEST_F(StoreTest, StatusesForMissingValuesAndOtherTypes) {
  host_.set_text(u"T", u"text");
  host_.set_double(u"D", 2.5);
  host_.set_integer(u"I", -7);
  std::vector<uint8_t> out;
  // Asking for a number where text is stored has its own status; every other mismatch shares one,
  // including the type code 7 against an integer.
  struct Row {
    const char16_t* name;
    int32_t type;
    QvStatus status;
  } const rows[] = {
      {u"missing", QV_TYPE_TEXT, QV_HOST_NO_VALUE},
      {u"missing", QV_TYPE_DOUBLE, QV_HOST_NO_VALUE},
      {u"T", QV_TYPE_DOUBLE, QV_HOST_OTHER_TYPE_TEXT},
      {u"T", QV_TYPE_INTEGER, QV_HOST_OTHER_TYPE_TEXT},
      {u"D", QV_TYPE_INTEGER, QV_HOST_OTHER_TYPE},
      {u"D", QV_TYPE_TEXT, QV_HOST_OTHER_TYPE},
      {u"I", QV_TYPE_DOUBLE, QV_HOST_OTHER_TYPE},
      {u"I", 7, QV_HOST_OTHER_TYPE},
      {u"T", QV_TYPE_TEXT, QV_OK},
      {u"D", QV_TYPE_DOUBLE, QV_OK},
      {u"I", QV_TYPE_INTEGER, QV_OK},
  };
  for (const Row& row : rows) {
    int64_t stored = -1;
    EXPECT_EQ(read(row.name, row.type, 64, out, &stored), row.status)
        << qvhost::utf8(row.name) << " as type " << row.type;
    // The size went in as 64, so 0 here means the failed call reset it and a caller cannot take
    // the old capacity for data.
    if (row.status != QV_OK) {
      EXPECT_EQ(stored, 0);
    }
  }
  double d = 0;
  ASSERT_EQ(read(u"D", QV_TYPE_DOUBLE, 8, out), QV_OK);
  std::memcpy(&d, out.data(), 8);
  EXPECT_EQ(d, 2.5);
  int64_t i = 0;
  ASSERT_EQ(read(u"I", QV_TYPE_INTEGER, 100, out), QV_OK);
  // A capacity of 100 still reports 8, the size of the integer itself.
  ASSERT_EQ(out.size(), 8u);
  std::memcpy(&i, out.data(), 8);
  EXPECT_EQ(i, -7);
}

TEST_F(StoreTest, TextSizeIsInBytesAndNeverExceedsTheCapacity) {
  host_.set_text(u"K", u"hello");
  std::vector<uint8_t> out;
  // "hello" is 5 units, so 10 bytes with no terminator counted. A capacity that ends inside a unit
  // is rounded down to a whole one: 9 gives 8 and 5 gives 4. Cut text still returns QV_OK, so the
  // status alone does not reveal the cut.
  struct Row {
    int64_t capacity;
    int64_t stored;
  } const rows[] = {{198, 10}, {10, 10}, {9, 8}, {5, 4}, {1, 0}, {0, 0}, {-4, 0}};
  for (const Row& row : rows) {
    int64_t stored = -1;
    EXPECT_EQ(read(u"K", QV_TYPE_TEXT, row.capacity, out, &stored), QV_OK) << row.capacity;
    EXPECT_EQ(stored, row.stored) << row.capacity;
    EXPECT_EQ(std::memcmp(out.data(), u"hello", static_cast<size_t>(stored)), 0);
  }
  // A number in a buffer too small for it gives only the bytes that fit.
  host_.set_integer(u"N", 0x0102030405060708);
  int64_t stored = -1;
  EXPECT_EQ(read(u"N", QV_TYPE_INTEGER, 3, out, &stored), QV_OK);
  EXPECT_EQ(stored, 3);
  // The low bytes come first, so this expects a little-endian layout.
  EXPECT_EQ(out, (std::vector<uint8_t>{0x08, 0x07, 0x06}));
}

TEST_F(StoreTest, WritesEveryTypeAndNamesCanBeCounted) {
  const double d = 1.25;
  const int64_t i = 99;
  EXPECT_EQ(write(u"D", QV_TYPE_DOUBLE, &d, 8), QV_OK);
  EXPECT_EQ(write(u"I", QV_TYPE_INTEGER, &i, 8), QV_OK);
  EXPECT_EQ(write(u"T", QV_TYPE_TEXT, u"abc", 6), QV_OK);
  // A null value is accepted when its size is 0 and stores an empty text, which get tells apart
  // from a missing name.
  EXPECT_EQ(write(u"E", QV_TYPE_TEXT, nullptr, 0), QV_OK);
  EXPECT_EQ(host_.get(u"D"), qvhost::StoreValue(1.25));
  EXPECT_EQ(host_.get(u"I"), qvhost::StoreValue(int64_t{99}));
  EXPECT_EQ(host_.get(u"T"), qvhost::StoreValue(std::u16string(u"abc")));
  EXPECT_EQ(host_.get(u"E"), qvhost::StoreValue(std::u16string()));
  // A later write replaces the value whatever its type.
  EXPECT_EQ(write(u"T", QV_TYPE_INTEGER, &i, 8), QV_OK);
  EXPECT_EQ(host_.get(u"T"), qvhost::StoreValue(int64_t{99}));
  // The name is counted when its length is given: "DX" with length 1 is "D".
  EXPECT_EQ(context()->name_present(context(), u"DX", 1), 1);
  // Length 0 takes the name up to its terminator, and "DX" itself was never stored. A negative
  // length or a null name also answers 0.
  EXPECT_EQ(context()->name_present(context(), u"DX", 0), 0);
  EXPECT_EQ(context()->name_present(context(), u"DX", -3), 0);
  EXPECT_EQ(context()->name_present(context(), nullptr, 0), 0);
  EXPECT_EQ(context()->name_value_set(context(), u"IX", 1, 1, QV_TYPE_INTEGER, &i, 8, 0, 0), QV_OK);
  host_.erase(u"D");
  EXPECT_FALSE(host_.get(u"D").has_value());
  EXPECT_EQ(context()->name_present(context(), u"I", 0), 1);
}

// The store record: one record for the store's life, its count raised by every change and nothing else.
TEST_F(StoreTest, StoreRecordCountsEveryChange) {
  // For this type the name is null and the buffer receives a pointer to the record, hence the size
  // of 8.
  const auto record = [this] {
    StoreRecord* found = nullptr;
    int64_t size = sizeof found;
    EXPECT_EQ(context()->name_value_get(context(), nullptr, 0, QV_TYPE_STORE_RECORD, &found, &size), QV_OK);
    EXPECT_EQ(size, 8);
    return found;
  };
  StoreRecord* const first = record();
  ASSERT_NE(first, nullptr);
  // The address must not change between calls, because the steps below keep reading the count
  // through first.
  EXPECT_EQ(record(), first);
  // Four bytes cannot hold the pointer, so the request is refused. The same variable serves as
  // buffer and size.
  int64_t small = 4;
  EXPECT_EQ(context()->name_value_get(context(), nullptr, 0, QV_TYPE_STORE_RECORD, &small, &small),
            kHostBadRequest);

  const double value = 1.5;
  std::vector<uint8_t> out;
  struct Step {
    const char* label;
    std::function<void()> act;
    uint64_t added;
  } const steps[] = {
      {"set_text", [&] { host_.set_text(u"T", u"x"); }, 1},
      {"set_integer", [&] { host_.set_integer(u"I", 3); }, 1},
      {"name_value_set", [&] { write(u"D", QV_TYPE_DOUBLE, &value, 8); }, 1},
      {"erase", [&] { host_.erase(u"T"); }, 1},
      {"read_environment", [&] { host_.read_environment(false); }, 1},
      {"reads", [&] { read(u"I", QV_TYPE_INTEGER, 8, out), host_.get(u"D"); }, 0},
      {"refused write", [&] { write(u"D", 7, &value, 8); }, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.label);
    // Taken afresh for each step, so a wrong count in one does not spread to the next.
    const uint64_t before = first->changes;
    step.act();
    EXPECT_EQ(first->changes, before + step.added);
  }
}

TEST_F(StoreTest, RefusedTypesAndBadRequests) {
  const double d = 1.0;
  const int64_t i = 5;
  host_.set_text(u"K", u"kept");
  // Each fault flag refuses one type only: with integers refused, a double still goes in, and with
  // doubles refused, text does.
  host_.faults().refuse_integers = true;
  EXPECT_EQ(write(u"K", QV_TYPE_INTEGER, &i, 8), QV_HOST_OTHER_TYPE);
  EXPECT_EQ(write(u"K", QV_TYPE_DOUBLE, &d, 8), QV_OK);
  host_.faults().refuse_integers = false;
  host_.faults().refuse_doubles = true;
  EXPECT_EQ(write(u"K", QV_TYPE_DOUBLE, &d, 8), QV_HOST_OTHER_TYPE);
  EXPECT_EQ(write(u"K", QV_TYPE_TEXT, u"19", 4), QV_OK);
  EXPECT_EQ(host_.get(u"K"), qvhost::StoreValue(std::u16string(u"19")));

  // A number must come with its full 8 bytes. An unknown type, such as 9 on the next line, is
  // reported as another type, not as a bad request.
  EXPECT_EQ(write(u"K", QV_TYPE_INTEGER, &i, 4), kHostBadRequest);
  EXPECT_EQ(write(u"K", 9, &i, 8), QV_HOST_OTHER_TYPE);
  EXPECT_EQ(write(nullptr, QV_TYPE_INTEGER, &i, 8), kHostBadRequest);
  EXPECT_EQ(write(u"K", QV_TYPE_TEXT, nullptr, 4), kHostBadRequest);
  EXPECT_EQ(context()->name_value_get(context(), u"K", 0, QV_TYPE_TEXT, nullptr, nullptr), kHostBadRequest);
  // A valid size leaves the null buffer as the only reason for refusal.
  int64_t size = 16;
  EXPECT_EQ(context()->name_value_get(context(), u"K", 0, QV_TYPE_TEXT, nullptr, &size), kHostBadRequest);
  // The text from before the bad requests is still there, so none of them changed the value.
  EXPECT_EQ(host_.get(u"K"), qvhost::StoreValue(std::u16string(u"19")));
}

// Sets an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
#if defined(_WIN32)
    _putenv_s(name, value);
#else
    // The final 1 replaces a value the variable already has.
    setenv(name, value, 1);
#endif
  }
  ~ScopedVariable() {
#if defined(_WIN32)
    _putenv_s(name_, "");
#else
    unsetenv(name_);
#endif
  }
  // A copy's destructor would remove the variable while the first object still relies on it.
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Borrowed, not copied: the string must outlive the object, because the destructor uses it
  // again. The literals below do.
  const char* name_;
};

// With read_environment, a library key the store lacks comes from its environment variable, as text,
// through every way of reading the store; the store's own value wins, and other keys stay unread.
TEST(StoreEnvironment, LibraryKeysFallBackToTheEnvironmentWhenAsked) {
  const ScopedVariable method("NYX_RNG_METHOD", "FRY4X64");
  const ScopedVariable other("QVSTORE_OTHER", "1");
  // Declared before the host, which is given its address, so it is destroyed after it.
  qvhost::CapturedSink sink;
  qvhost::ReferenceHost host(&sink);
  HostContext* context = host.context();
  EXPECT_EQ(host.get(u"OSENV.NYX_RNG_METHOD"), std::nullopt);  // off by default
  host.read_environment(true);
  EXPECT_EQ(host.get(u"OSENV.NYX_RNG_METHOD"), qvhost::StoreValue(std::u16string(u"FRY4X64")));
  EXPECT_EQ(context->name_present(context, u"OSENV.NYX_RNG_METHOD", 0), 1);
  char16_t text[16] = {};
  int64_t size = sizeof text;
  ASSERT_EQ(context->name_value_get(context, u"OSENV.NYX_RNG_METHOD", 0, QV_TYPE_TEXT, text, &size), QV_OK);
  // size now holds bytes: 14 for the 7 units of the value.
  EXPECT_EQ(std::u16string(text, static_cast<size_t>(size / 2)), u"FRY4X64");
  double number = 0;
  // The text read changed size, so it must be set to a capacity again.
  size = 8;
  EXPECT_EQ(context->name_value_get(context, u"OSENV.NYX_RNG_METHOD", 0, QV_TYPE_DOUBLE, &number, &size),
            QV_HOST_OTHER_TYPE_TEXT);
  // The first two name a variable that is set but is not a library key, the third lacks the OSENV.
  // prefix, and the last is a bare prefix.
  for (const char16_t* unread : {u"OSENV.QVSTORE_OTHER", u"QVSTORE_OTHER", u"NYX_RNG_METHOD", u"OSENV.NYX_"})
    EXPECT_EQ(context->name_present(context, unread, 0), 0) << qvhost::utf8(unread);
  host.set_text(u"OSENV.NYX_RNG_METHOD", u"MT64");
  EXPECT_EQ(host.get(u"OSENV.NYX_RNG_METHOD"), qvhost::StoreValue(std::u16string(u"MT64")));
  // The store's own value must go first, or it would still be found after the environment is
  // switched off. The variable is still set at that point, so the empty result shows that the
  // earlier reads left no copy in the store.
  host.erase(u"OSENV.NYX_RNG_METHOD");
  host.read_environment(false);
  EXPECT_EQ(host.get(u"OSENV.NYX_RNG_METHOD"), std::nullopt);
}

}  // namespace
