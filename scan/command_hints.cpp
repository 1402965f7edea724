#include "scan/command_hints.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/environment.h"
#include "platform/console/hints.h"
#include "platform/int21/dos_form.h"
#include "scan/program_state.h"
#include "scan/shell_words.h"

namespace {

// A word of the tail and the argument it came from: an argument that holds
// a blank gives more than one word.
struct Word {
  std::size_t at;
  std::size_t length;
  std::size_t argument;
};

struct Destination {
  const char* key;
  const Bytes* text;
  const char* mode;
};

const Destination kDestinations[] = {
    {"/E:", &DestEga, "EGA"},
    {"/V:", &DestVga, "VGA"},
    {"/M:", &DestMcga, "MCGA"},
    {"/S:", &DestSvga, "SVGA"},
};

constexpr std::size_t kWordsShown = 5;
constexpr char kDefaultSpec[] = "*.GIF";

// The command line as the hints see it.
struct Line {
  const Bytes& tail;
  const Bytes& typed;
  const std::vector<Bytes>& arguments;
  std::vector<std::size_t> argumentAt;  // where each argument begins in the tail
  std::vector<Word> words;
  std::vector<bool> explained;  // an argument that a hint of its own speaks of
  // The command as the hints would have it: each argument mended (empty:
  // left out), and the spec put first.
  std::vector<std::string> mended;
  bool specFirst = false;
  // Hints that end in the mended command, given once every mend is known.
  std::vector<std::pair<std::string, std::string>> ending;
};

bool specHinted = false;

// Where each argument begins in the tail: the arguments joined by single
// blanks, less the leading blanks the tail skips.
std::vector<std::size_t> ArgumentStarts(const std::vector<Bytes>& arguments) {
  Bytes raw;
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) raw += ' ';
    starts.push_back(raw.size());
    raw += arguments[i];
  }
  const std::size_t skipped = std::min(raw.find_first_not_of(' '), raw.size());
  for (std::size_t& start : starts) start = start >= skipped ? start - skipped : 0;
  return starts;
}

std::size_t ArgumentAt(const std::vector<std::size_t>& starts, std::size_t position) {
  std::size_t argument = 0;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    if (starts[i] <= position) argument = i;
  }
  return argument;
}

std::vector<Word> WordsOf(const Bytes& tail, const std::vector<std::size_t>& starts) {
  std::vector<Word> words;
  std::size_t from = 0;
  while (from < tail.size()) {
    std::size_t end = tail.find(' ', from);
    if (end == Bytes::npos) end = tail.size();
    if (end > from) words.push_back(Word{from, end - from, ArgumentAt(starts, from)});
    from = end + 1;
  }
  return words;
}

bool Holds(const Word& word, std::size_t position) {
  return position != Bytes::npos && position >= word.at && position < word.at + word.length;
}

// A word the program reads: the spec, the word holding a destination key's
// first occurrence, or one holding /U.
bool WordIsRead(const Bytes& tail, const Word& word, bool first) {
  if (first) return true;
  for (const Destination& destination : kDestinations) {
    if (Holds(word, tail.find(destination.key))) return true;
  }
  return tail.substr(word.at, word.length).find("/U") != Bytes::npos;
}

bool StartsWithOption(const Bytes& word) {
  const Bytes upper = UpperAscii(word);
  for (const Destination& destination : kDestinations) {
    if (upper.rfind(destination.key, 0) == 0) return true;
  }
  return upper.rfind("/U", 0) == 0;
}

// Argument `index` as it should be, and a hint of `kind` whose `text` ends
// in the whole command mended.
void Mend(Line& line, std::size_t index, const std::string& by, const std::string& kind,
          const std::string& text) {
  if (index < line.mended.size()) line.mended[index] = by;
  line.ending.emplace_back(kind, text);
}

// The command with every mend, the spec first when an option stood there
// (the first argument that is no option, or *.GIF), and without the
// arguments that are ignored as a whole.
std::string MendedCommand(const Line& line) {
  std::vector<std::string> words;
  std::vector<std::string> options;
  for (const std::string& argument : line.mended) {
    if (argument.find_first_not_of(' ') == std::string::npos) continue;
    const bool spec = !line.specFirst || (words.empty() && !StartsWithOption(argument));
    (spec && words.empty() ? words : options).push_back(argument);
  }
  if (words.empty()) words.push_back(kDefaultSpec);
  words.insert(words.end(), options.begin(), options.end());
  return PruvoCommand(words);
}

// Every argument that is ignored as a whole, unless a hint of its own
// speaks of it.
void IgnoredWordsHint(Line& line) {
  std::vector<bool> read(line.arguments.size(), false);
  for (std::size_t i = 0; i < line.words.size(); ++i) {
    if (WordIsRead(line.tail, line.words[i], i == 0)) read[line.words[i].argument] = true;
  }
  std::vector<std::string> ignored;
  for (std::size_t i = 0; i < line.arguments.size(); ++i) {
    if (read[i] || line.explained[i] || line.arguments[i].find_first_not_of(' ') == Bytes::npos) continue;
    ignored.push_back(line.arguments[i]);
    line.mended[i].clear();
  }
  if (ignored.empty()) return;
  std::string list;
  for (std::size_t i = 0; i < ignored.size() && i < kWordsShown; ++i)
    list += (i == 0 ? "" : " ") + ignored[i];
  if (ignored.size() > kWordsShown) list += " ...";
  const std::string count = std::to_string(ignored.size());
  Hint("ignored words",
       count + (ignored.size() == 1 ? " more word was ignored (" : " more words were ignored (") + list +
           "): only the first word is the spec. Did the shell expand a wildcard? Quote it: " +
           PruvoCommand({kDefaultSpec}));
}

// A path typed with a ~ that no shell expanded: the home directory's path.
bool ExpandsHome(const std::string& typed, std::string& expanded) {
  if (typed != "~" && typed.rfind("~/", 0) != 0) return false;
  const Bytes home = EnvironmentValue("HOME");
  if (home.empty()) return false;
  expanded = home + typed.substr(1);
  return true;
}

// The DOS form of a path typed with forward slashes: a path that begins
// with a drive letter only has its slashes turned; any other is a host path.
Bytes DosFormOf(const std::string& typed) {
  if (typed.size() >= 2 && typed[1] == ':') {
    Bytes form = UpperAscii(typed);
    for (char& c : form) {
      if (c == '/') c = '\\';
    }
    return form;
  }
  return DosFormOfHostPath(typed);
}

// `typed` is a Linux path standing for argument `index`, after `key` when
// it is a destination: its DOS form, in the whole command.
void LinuxPathHint(Line& line, std::size_t index, const std::string& typed, const std::string& key) {
  std::string path = typed;
  std::string said = ShellQuoted(typed) + " is a Linux path; PRUVO takes DOS paths";
  if (ExpandsHome(typed, path)) {
    said = "the shell does not expand ~ inside quotes: " + ShellQuoted(typed) +
           " is taken as it stands, not as " + ShellQuoted(path) + "; PRUVO takes DOS paths";
  }
  Bytes form = DosFormOf(path);
  if (form.empty()) {
    Hint("linux path " + typed, said +
                                    ", and no drive holds this one: map one in PRUVO_DRIVES, for example "
                                    "PRUVO_DRIVES='D=/path/to/dir'");
    return;
  }
  std::string what = ": ";
  if (key.empty()) {
    if (form.back() == '\\' || NamesDirectory(form)) {
      // A spec names files: a directory's own name, or a path ending in a
      // backslash, finds nothing.
      if (form.back() != '\\') form += '\\';
      form += kDefaultSpec;
      what = "; it names a directory, whose files a wildcard finds: ";
    }
  } else if (form.back() != '\\') {
    form += '\\';
  }
  const std::string& argument = line.arguments[index];
  const std::size_t typedAt = argument.find(typed);
  const std::string word = typedAt == std::string::npos
                               ? key + form
                               : argument.substr(0, typedAt) + form + argument.substr(typedAt + typed.size());
  Mend(line, index, word, "linux path " + typed, said + what);
}

// A name typed in full that the upper-casing of the tail leads to its case
// twin: Cat.gif becomes CAT.GIF, which is another file when both are there.
void CaseTwinHint(Line& line, std::size_t index, const std::string& typedSpec) {
  if (typedSpec.find_first_of("*?") != std::string::npos) return;
  const std::size_t cut = typedSpec.find_last_of("\\:");
  const std::string typedName = cut == std::string::npos ? typedSpec : typedSpec.substr(cut + 1);
  const Bytes twin = CaseTwinShownName(SearchSpec, typedName);
  if (twin.empty()) return;
  Mend(line, index, PathPrefix + twin + line.arguments[index].substr(typedSpec.size()), "case twin",
       "'" + typedSpec + "' is upper-cased to " + SearchSpec + ", which names its case twin; " + typedName +
           " itself is shown as " + twin + ": ");
}

// The spec `argument` (of argument `index`, which goes on with `rest`)
// holds a blank, which ends the spec: a DOS name holds none, and the file
// is found under the name its directory shows for it.
void BlankInSpecHint(Line& line, std::size_t index, const std::string& argument, const std::string& rest) {
  const std::size_t cut = argument.find_last_of("\\:");
  const std::string directory = cut == std::string::npos ? std::string() : argument.substr(0, cut + 1);
  const std::string name = cut == std::string::npos ? argument : argument.substr(cut + 1);
  std::string text =
      ShellQuoted(argument) + " holds a blank, and a blank ends the spec: DOS names hold no blank";
  const Bytes shown = ShownNameOfHostName(UpperAscii(directory) + "X", name);
  if (shown.empty()) {
    Hint("blank in the spec", text);
    return;
  }
  Mend(line, index, UpperAscii(directory) + shown + rest, "blank in the spec",
       text + "; the file " + name + " is shown as " + shown + ": ");
}

// The spec's own text in `argument`: up to a blank that options follow, as
// in one quoted argument that holds the whole command.
std::string SpecPart(const std::string& argument) {
  for (std::size_t blank = argument.find(' '); blank != std::string::npos;
       blank = argument.find(' ', blank + 1)) {
    const std::size_t next = argument.find_first_not_of(' ', blank);
    if (next != std::string::npos && StartsWithOption(argument.substr(next)))
      return argument.substr(0, blank);
  }
  return argument;
}

void SpecHints(Line& line) {
  if (line.words.empty()) return;
  const Bytes first = line.tail.substr(0, line.words[0].length);
  const std::size_t argument = line.words[0].argument;
  const std::string typedArgument = SpecPart(line.arguments[argument]);
  if (StartsWithOption(first)) {
    specHinted = true;
    line.specFirst = true;
    line.ending.emplace_back("option first", "the first word '" + line.typed.substr(0, line.words[0].length) +
                                                 "' is an option, but the first word is always the spec, so "
                                                 "nothing is found: put the spec first: ");
    line.explained.assign(line.explained.size(), true);
    // The argument that the mended command puts first gets its own mend.
    for (std::size_t i = argument + 1; i < line.arguments.size(); ++i) {
      const std::string& candidate = line.arguments[i];
      if (candidate.find_first_not_of(' ') == std::string::npos || StartsWithOption(candidate)) continue;
      std::string expanded;
      const std::string spec = SpecPart(candidate);
      if (spec.find('/') != std::string::npos || ExpandsHome(spec, expanded)) {
        LinuxPathHint(line, i, spec, std::string());
      }
      break;
    }
    return;
  }
  std::string expanded;
  if (typedArgument.find('/') != Bytes::npos || ExpandsHome(typedArgument, expanded)) {
    specHinted = true;
    LinuxPathHint(line, argument, typedArgument, std::string());
    line.explained[argument] = true;
    return;
  }
  if (typedArgument.find(' ') != Bytes::npos) {
    specHinted = true;
    BlankInSpecHint(line, argument, typedArgument, line.arguments[argument].substr(typedArgument.size()));
    line.explained[argument] = true;
    return;
  }
  CaseTwinHint(line, argument, line.typed.substr(0, line.words[0].length));
}

// A destination key's directory put right after it: the next argument
// when the key ends its own, the blanks after the key taken out when its
// argument holds them, or else the mode's directory under the current one.
void JoinDestination(Line& line, std::size_t keyAt, const Destination& destination, const std::string& text) {
  const std::size_t index = ArgumentAt(line.argumentAt, keyAt);
  std::string argument = line.mended[index];
  const std::size_t keyEnd = keyAt - line.argumentAt[index] + std::string(destination.key).size();
  const bool nextFollows = index + 1 < line.arguments.size() && !StartsWithOption(line.arguments[index + 1]);
  if (keyEnd >= argument.size() && nextFollows) {
    argument += line.arguments[index + 1];
    line.mended[index + 1].clear();
    line.explained[index + 1] = true;
  } else if (keyEnd < argument.size() && argument.find_first_not_of(' ', keyEnd) != std::string::npos) {
    argument.erase(keyEnd, argument.find_first_not_of(' ', keyEnd) - keyEnd);
  } else {
    argument = argument.substr(0, keyEnd) + destination.mode + "\\" + argument.substr(keyEnd);
  }
  Mend(line, index, argument, "empty destination " + std::string(destination.key), text);
}

void DestinationHints(Line& line) {
  for (const Destination& destination : kDestinations) {
    const std::size_t keyAt = line.tail.find(destination.key);
    if (keyAt == Bytes::npos) continue;
    const std::string key = destination.key;
    const Bytes& text = *destination.text;
    const std::size_t index = ArgumentAt(line.argumentAt, keyAt);
    if (text.empty()) {
      JoinDestination(line, keyAt, destination,
                      key + " is followed by a blank or ends the line, so no " + destination.mode +
                          " file is moved: write the directory right after it: ");
      continue;
    }
    const std::string typedText = line.typed.substr(keyAt + key.size(), text.size());
    const std::string typedOption = line.typed.substr(keyAt, key.size()) + typedText;
    std::string tildeExpanded;
    if (text.find('/') != Bytes::npos || ExpandsHome(typedText, tildeExpanded)) {
      LinuxPathHint(line, index, typedText, line.typed.substr(keyAt, key.size()));
    } else if (text.back() != '\\' && text.back() != ':') {
      const std::string& argument = line.arguments[index];
      const std::size_t optionAt = argument.find(typedOption);
      const std::string ended = optionAt == std::string::npos
                                    ? typedOption + "\\"
                                    : argument.substr(0, optionAt + typedOption.size()) + "\\" +
                                          argument.substr(optionAt + typedOption.size());
      Mend(line, index, ended, "destination " + key,
           "the destination '" + typedOption +
               "' does not end in a backslash, so its text is put in front of each name and files are "
               "renamed ('" +
               typedOption + "' makes CAR.GIF into " + text +
               "CAR.GIF, and a name that would no longer fit 8.3 keeps all of it: PARROT.GIF into " + text +
               "PARROT.GIF, shown under an alias): to move them into a directory, end it with one: ");
    }
  }
}

}  // namespace

void CommandLineHints() {
  specHinted = false;
  if (!HintsActive()) return;
  try {
    const Bytes& tail = CommandTail();
    const Bytes& typed = TypedCommandTail();
    const std::vector<Bytes>& arguments = CommandArguments();
    if (tail.empty() || typed.size() != tail.size() || arguments.empty()) return;
    const std::vector<std::size_t> starts = ArgumentStarts(arguments);
    Line line{tail,
              typed,
              arguments,
              starts,
              WordsOf(tail, starts),
              std::vector<bool>(arguments.size(), false),
              std::vector<std::string>(arguments.begin(), arguments.end()),
              false,
              {}};
    SpecHints(line);
    DestinationHints(line);
    IgnoredWordsHint(line);
    if (line.ending.empty()) return;
    const std::string command = MendedCommand(line);
    for (const auto& [kind, text] : line.ending) Hint(kind, text + command);
  } catch (...) {
    // A hint that cannot be made is lost; the run is not touched.
  }
}

bool SpecHinted() { return specHinted; }
