// The shared library as a host kernel meets it: loaded, versioned, its instance and catalogue read,
// and nothing exported but the four entry points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build_info.h"
#include "host/reference_host.h"

namespace {

TEST(ModuleLoad, HostFindsTheRoutinesAndTheVersionRecord) {
  qvhost::CapturedSink sink;
  qvhost::ReferenceHost host(&sink);
  qvhost::ModuleLoader loader;
  // Everything below reads from the loaded module, so a failed load has to end the test here, with
  // the loader's own error text.
  ASSERT_TRUE(loader.load(QVALEA_MODULE_PATH, host)) << loader.error();

  EXPECT_EQ(loader.major(), 7u);
  EXPECT_EQ(loader.minor(), 1u);
  ASSERT_NE(loader.instance(), nullptr);
  ASSERT_NE(loader.catalogue(), nullptr);
  EXPECT_EQ(loader.catalogue()->routine_count, 8u);

  const std::vector<std::u16string> expected = {u"RANDPERM", u"RANDPERM#", u"RANDPERM$", u"RANDPERM$#",
                                                u"RANDPERK", u"RANDPERK#", u"RANDPERK$", u"RANDPERK$#"};
  EXPECT_EQ(loader.routine_names(), expected);
  for (const std::u16string& name : expected)
    EXPECT_NE(loader.find_routine(name), nullptr);

  const VersionControlRecord record = loader.version_record();
  EXPECT_EQ(record.build_time, QVALEA_BUILD_TIME);
  EXPECT_STREQ(record.build_date, QVALEA_BUILD_DATE);
  EXPECT_STREQ(record.platform, QVALEA_PLATFORM);
  EXPECT_STREQ(record.component1, "qvfnc");
  EXPECT_STREQ(record.component2, "qvext");
  // The label is compared by its first 26 characters, the length of the expected prefix. What
  // follows the equals sign is left open, as it is for the 25 characters of the image label.
  EXPECT_EQ(std::string(record.hotfix_label, 26), "NYX_VERSION_HOTFIX_NUMBER=");
  EXPECT_EQ(std::string(record.image_label, 25), "VERCON_IMAGE_DESCRIPTION=");
  for (uint64_t word : record.zero)
    EXPECT_EQ(word, 0u);

  // Unloading comes before the message check, so a message sent while the module shuts down would
  // be caught too.
  loader.unload();
  EXPECT_TRUE(sink.messages().empty());
}

TEST(ModuleLoad, SharedLibraryExportsExactlyTheFourEntryPoints) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows exports come from the .def file";
#else
  // The options limit the list to dynamic symbols that the library defines itself. Imported
  // symbols have no address column and would shift the three fields read below. The quotes keep a
  // path with spaces in one piece.
  const std::string command = std::string("nm -D --defined-only '") + QVALEA_MODULE_PATH + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char chunk[256];
  // fgets delivers at most 255 characters at a time. Appending the pieces first and splitting
  // afterwards keeps a long line whole.
  while (std::fgets(chunk, sizeof(chunk), pipe) != nullptr)
    output += chunk;
  ASSERT_EQ(pclose(pipe), 0) << "nm failed";

  // Lines are "address type name"; the version node of the map file is no code symbol.
  std::set<std::string> symbols;
  std::istringstream lines(output);
  std::string address, type, name;
  while (lines >> address >> type >> name) {
    if (type != "A") symbols.insert(name);
  }
  // Comparing whole sets fails for an extra export as well as for a missing one.
  EXPECT_EQ(symbols, (std::set<std::string>{"qvalea", "qvextent", "qvextver", "qvvercn1"}));
#endif
}

}  // namespace
