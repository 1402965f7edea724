/*
 * Checks how the command tail and the PRUVO variable are read. The tail is tested twice: as raw
 * bytes put through ReadCommandTail, and as program arguments stored by SetCommandArguments and
 * then fetched with CommandTail. The variable is looked up first in lists of entries put in place
 * of environ, then in the real environment through setenv. Both environ and the stored arguments
 * are process-wide, so a test has to set them before it reads.
 */
#include "platform/base/environment.h"

#include <gtest/gtest.h>

#include <vector>

extern char** environ;

namespace {

TEST(CommandTail, ReadByTheDosRules) {
  struct Case {
    const char* name;
    Bytes raw;
    Bytes tail;
  };
  // The NUL case passes its length, 8, because a string built from the bare literal would end at
  // the NUL and never hold the "/u" that has to be cut.
  const std::vector<Case> cases = {
      {"blanks only", "     ", ""},
      {"leading blanks skipped", "   *.gif", "*.GIF"},
      {"only blanks are skipped", "\t*.gif", "\t*.GIF"},
      {"inner and trailing blanks stay", "a  b ", "A  B "},
      {"cut at CR", "a.gif\r/u", "A.GIF"},
      {"cut at NUL", Bytes("a.gif\0/u", 8), "A.GIF"},
      {"high bytes unchanged", "caf\xe9.gif", "CAF\xe9.GIF"},
      {"long tails are not cut", Bytes(300, 'x'), Bytes(300, 'X')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ReadCommandTail(c.raw), c.tail);
  }
}

TEST(CommandTail, RebuiltFromArgumentsJoinedByBlanks) {
  // The first argument is the program's name and does not appear in the tail.
  const char* argv[] = {"pruvo", "c:\\pics\\*.gif", "/v:c:\\vga\\", "/u"};
  SetCommandArguments(4, argv);
  EXPECT_EQ(CommandTail(), "C:\\PICS\\*.GIF /V:C:\\VGA\\ /U");
  const char* none[] = {"pruvo"};
  SetCommandArguments(1, none);
  EXPECT_EQ(CommandTail(), "");
}

TEST(Environment, FirstEntryWithTheExactNameAndAnEqualsSignCounts) {
  struct Case {
    const char* name;
    std::vector<Bytes> entries;
    Bytes value;
  };
  const std::vector<Case> cases = {
      {"missing", {"PATH=/bin"}, ""},
      {"empty", {"PRUVO="}, ""},
      {"value unchanged", {"PRUVO=$v  $X x"}, "$v  $X x"},
      {"blanks only is a value", {"PRUVO=   "}, "   "},
      {"case-sensitive name", {"pruvo=a", "Pruvo=b"}, ""},
      {"longer name does not match", {"PRUVOX=a", "PRUVO=b"}, "b"},
      {"first match wins", {"PRUVO=a", "PRUVO=b"}, "a"},
      {"equals signs in the value", {"PRUVO=a=b"}, "a=b"},
  };
  // The process's environment is these entries alone for each case.
  char** const saved = environ;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char*> entries;
    // These pointers reach into the strings of c.entries, which outlive the lookup. The cast is
    // there just because environ is declared with non-const characters.
    for (const Bytes& entry : c.entries) entries.push_back(const_cast<char*>(entry.c_str()));
    // The environment has no count: a null pointer marks its end.
    entries.push_back(nullptr);
    environ = entries.data();
    const Bytes value = EnvironmentValue("PRUVO");
    // Restored before the check, so that nothing but the lookup runs with the replaced entries.
    environ = saved;
    EXPECT_EQ(value, c.value);
  }
}

TEST(Environment, ReadsTheProcessEnvironment) {
  setenv("PRUVO", "$M only", 1);
  EXPECT_EQ(EnvironmentValue("PRUVO"), "$M only");
  unsetenv("PRUVO");
  EXPECT_EQ(EnvironmentValue("PRUVO"), "");
}

}  // namespace
