/*
 * Explains command lines that will not do what the user meant, by comparing two texts of the same
 * line: the tail the program works on and the tail as typed. Positions found in the first are used
 * to cut the second, so both must be of one length, which CommandLineHints() checks before
 * anything else. It then looks at the spec, the ignored words and the destinations in that order.
 * Whether the spec was at fault is kept in specHinted, which SpecHinted() hands to the hints at
 * the end of the run.
 */
#include "scan/command_hints.h"

#include <string>
#include <vector>

#include "platform/base/environment.h"
#include "platform/console/hints.h"
#include "platform/int21/dos_form.h"
#include "scan/program_state.h"

namespace {

// A range of the tail and not a copy of the text, so the same numbers also cut the word out of the
// typed line.
struct Word {
  std::size_t at;
  std::size_t length;
};

// `text` points at the live setting, so the hints see the value it has when they are made; the
// start-up must have filled it in by then.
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

// Limits the list only; the count in the hint stays complete. Eight ignored words show five and "
// ...", after "8 more words".
constexpr std::size_t kWordsShown = 5;

// Set for a spec that is an option or holds a slash, but not for a case twin: that search may
// still fail for a reason of its own, which then deserves its hint.
bool specHinted = false;

// Splits at blanks only, quotes having no meaning here. Blanks in a row give no empty words: " A
// B" yields the ranges 1+1 and 4+1.
std::vector<Word> WordsOf(const Bytes& tail) {
  std::vector<Word> words;
  std::size_t from = 0;
  while (from < tail.size()) {
    std::size_t end = tail.find(' ', from);
    if (end == Bytes::npos) end = tail.size();
    if (end > from) words.push_back(Word{from, end - from});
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
  // The first word counts as read whatever it holds, since it is taken as the spec.
  if (first) return true;
  for (const Destination& destination : kDestinations) {
    if (Holds(word, tail.find(destination.key))) return true;
  }
  return tail.substr(word.at, word.length).find("/U") != Bytes::npos;
}

void IgnoredWordsHint(const Bytes& tail, const Bytes& typed) {
  const std::vector<Word> words = WordsOf(tail);
  std::vector<std::string> ignored;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Tested in the tail, where the keys stand in upper case, but listed as typed, so that users
    // recognise their own words.
    if (!WordIsRead(tail, words[i], i == 0)) ignored.push_back(typed.substr(words[i].at, words[i].length));
  }
  if (ignored.empty()) return;
  std::string list;
  for (std::size_t i = 0; i < ignored.size() && i < kWordsShown; ++i)
    list += (i == 0 ? "" : " ") + ignored[i];
  if (ignored.size() > kWordsShown) list += " ...";
  const std::string count = std::to_string(ignored.size());
  Hint("ignored words",
       count + (ignored.size() == 1 ? " more word was ignored (" : " more words were ignored (") + list +
           "): only the first word is the spec. Did the shell expand a wildcard? Quote it: pruvo '*.GIF'");
}

// The DOS form of a path typed with forward slashes: a path that begins
// with a drive letter only has its slashes turned; any other is a host path.
Bytes DosFormOf(const std::string& typed) {
  // Turns "c:/pics/a.gif" into "C:\PICS\A.GIF" without asking whether the path exists.
  if (typed.size() >= 2 && typed[1] == ':') {
    Bytes form = UpperAscii(typed);
    for (char& c : form) {
      if (c == '/') c = '\\';
    }
    return form;
  }
  return DosFormOfHostPath(typed);
}

// An empty `key` means that the path is the spec; otherwise it is the option, such as "/V:", that
// the path was written after, and the suggestion repeats it.
void LinuxPathHint(const std::string& typed, const std::string& key) {
  Bytes form = DosFormOf(typed);
  // An empty form means that no mapped drive reaches the path, so there is no DOS path to offer.
  if (form.empty()) {
    Hint("linux path " + typed, "'" + typed +
                                    "' is a Linux path; PRUVO takes DOS paths, and no drive holds this one: "
                                    "map one in PRUVO_DRIVES, for example PRUVO_DRIVES='D=/path/to/dir'");
    return;
  }
  // A destination is put straight in front of the file name, so D:\VGA would turn CAR.GIF into
  // D:\VGACAR.GIF. The added backslash makes it a directory; a spec names files and stays as it
  // is.
  if (!key.empty() && form.back() != '\\') form += '\\';
  const std::string suggestion = key.empty() ? "pruvo '" + form + "'" : "'" + key + form + "'";
  Hint("linux path " + typed, "'" + typed + "' is a Linux path; PRUVO takes DOS paths: " + suggestion);
}

bool StartsWithOption(const Bytes& word) {
  for (const Destination& destination : kDestinations) {
    if (word.rfind(destination.key, 0) == 0) return true;
  }
  return word.rfind("/U", 0) == 0;
}

// A name typed in full that the upper-casing of the tail leads to its case
// twin: Cat.gif becomes CAT.GIF, which is another file when both are there.
void CaseTwinHint(const std::string& typedSpec) {
  if (typedSpec.find_first_of("*?") != std::string::npos) return;
  // Keeps what follows the last backslash or colon: "C:\PICS\Cat.gif" leaves "Cat.gif". Forward
  // slashes need no care, since SpecHints() returns before this when the word has one.
  const std::size_t cut = typedSpec.find_last_of("\\:");
  const std::string typedName = cut == std::string::npos ? typedSpec : typedSpec.substr(cut + 1);
  const Bytes twin = CaseTwinShownName(SearchSpec, typedName);
  if (twin.empty()) return;
  Hint("case twin", "'" + typedSpec + "' is upper-cased to " + SearchSpec + ", which names its case twin; " +
                        typedName + " itself is shown as " + twin + ": pruvo '" + PathPrefix + twin + "'");
}

void SpecHints(const Bytes& tail, const Bytes& typed) {
  const std::vector<Word> words = WordsOf(tail);
  if (words.empty()) return;
  // Cut from position 0, so the tail has to begin with its first word and not with a blank.
  const Bytes first = tail.substr(0, words[0].length);
  // Must precede the test for a slash, as every option contains one and would be taken for a Linux
  // path.
  if (StartsWithOption(first)) {
    specHinted = true;
    Hint("option first", "the first word '" + typed.substr(0, words[0].length) +
                             "' is an option, but the first word is always the spec, so nothing is found: "
                             "put the spec first, as in pruvo '*.GIF' '/V:C:\\VGA\\'");
    return;
  }
  if (first.find('/') != Bytes::npos) {
    specHinted = true;
    LinuxPathHint(typed.substr(0, words[0].length), std::string());
    return;
  }
  CaseTwinHint(typed.substr(0, words[0].length));
}

void DestinationHints(const Bytes& tail, const Bytes& typed) {
  for (const Destination& destination : kDestinations) {
    const std::size_t keyAt = tail.find(destination.key);
    if (keyAt == Bytes::npos) continue;
    const std::string key = destination.key;
    const Bytes& text = *destination.text;
    // The `continue` also keeps an empty text away from back() further down.
    if (text.empty()) {
      Hint("empty destination " + key, key + " is followed by a blank or ends the line, so no " +
                                           destination.mode +
                                           " file is moved: write the directory right after it, as in '" +
                                           key + "C:\\" + destination.mode + "\\'");
      continue;
    }
    // Relies on the value standing right after its key. For "*.gif /v:c:\vga" the key is found at
    // 6 and is 3 long, so the 6 characters from 9 on give "c:\vga".
    const std::string typedText = typed.substr(keyAt + key.size(), text.size());
    const std::string typedOption = typed.substr(keyAt, key.size()) + typedText;
    if (text.find('/') != Bytes::npos) {
      LinuxPathHint(typedText, key);
    } else if (text.back() != '\\' && text.back() != ':') {
      Hint("destination " + key, "the destination '" + typedOption +
                                     "' does not end in a backslash, so its text is put in front of "
                                     "each name and files are renamed ('" +
                                     typedOption + "' makes CAR.GIF into " + text +
                                     "CAR.GIF, and a name that would no longer fit 8.3 keeps all of it: "
                                     "PARROT.GIF into " +
                                     text +
                                     "PARROT.GIF, shown under an alias): to move "
                                     "them into a directory, end it with one: '" +
                                     typedOption + "\\'");
    }
  }
}

}  // namespace

void CommandLineHints() {
  // Reset ahead of every return, so that SpecHinted() cannot report a value from an earlier call.
  specHinted = false;
  if (!HintsActive()) return;
  try {
    const Bytes& tail = CommandTail();
    const Bytes& typed = TypedCommandTail();
    // All the cuts in the typed text rest on this equality; with differing lengths they would show
    // the wrong characters or raise, so no hint is given at all.
    if (tail.empty() || typed.size() != tail.size()) return;
    SpecHints(tail, typed);
    IgnoredWordsHint(tail, typed);
    DestinationHints(tail, typed);
  } catch (...) {
    // A hint that cannot be made is lost; the run is not touched.
  }
}

bool SpecHinted() { return specHinted; }
