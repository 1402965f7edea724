// libFuzzer target: the console's terminal rendering and its column model.
// Built by tests/fuzz/run.sh from this file and platform/console/console.cpp,
// terminal_render.cpp, console_testing.cpp, bytes.cpp, run_time_error.cpp and text_store.cpp.
//
// The whole input is first rendered for a terminal: the result must be
// well-formed UTF-8 in which no code point is a control for a terminal
// (below 20h, 7Fh, or the C1 range 80h to 9Fh), and input that is already
// such text must come back unchanged.
//
// The input is then read as a little program of console calls, one opcode
// byte each (print, print with a line end, move to a column, print an
// integer, line end, clear), their operands taken from the bytes that follow.
// The captured output must be what the printing rule gives, computed here on
// its own, the cursor column must stay within 1 to 81, and, as long as the
// cursor never went back left within a line, no line between two CR LFs is
// longer than 80 bytes. (A move to the left, a clear and a window reset
// write nothing to a redirected output, so the bytes that follow lengthen
// the line there; the program itself moves, clears and resets only at the
// start of a line.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/run_time_error.h"
#include "platform/console/console.h"
#include "platform/console/console_testing.h"
#include "platform/console/terminal_render.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// Decodes the code point at `index` of well-formed UTF-8 and gives its
// length; 0 when the bytes there are not well-formed (overlong forms,
// surrogates, beyond U+10FFFF, cut short).
std::size_t DecodeUtf8(const std::string& text, std::size_t index, char32_t& codePoint) {
  const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned lead = byte(index);
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    codePoint = lead & 0x1F;
    minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    codePoint = lead & 0x0F;
    minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    codePoint = lead & 0x07;
    minimum = 0x10000;
  } else {
    return 0;
  }
  if (index + length > text.size()) return 0;
  for (std::size_t at = index + 1; at < index + length; ++at) {
    if ((byte(at) & 0xC0) != 0x80) return 0;
    codePoint = (codePoint << 6) | (byte(at) & 0x3F);
  }
  if (codePoint < minimum || codePoint > 0x10FFFF) return 0;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return 0;
  return length;
}

bool IsTerminalControl(char32_t codePoint) {
  return codePoint < 0x20 || codePoint == 0x7F || (codePoint >= 0x80 && codePoint <= 0x9F);
}

// True when `text` is well-formed UTF-8 holding no terminal control.
bool IsHarmlessUtf8(const std::string& text) {
  std::size_t index = 0;
  while (index < text.size()) {
    char32_t codePoint = 0;
    const std::size_t length = DecodeUtf8(text, index, codePoint);
    if (length == 0 || IsTerminalControl(codePoint)) return false;
    index += length;
  }
  return true;
}

void CheckRendering(const std::string& input) {
  const std::string shown = TerminalRendering(input);
  Require(IsHarmlessUtf8(shown));
  for (const char byte : shown) {
    Require(static_cast<unsigned char>(byte) >= 0x20 && byte != 0x7F);
  }
  if (IsHarmlessUtf8(input)) Require(shown == input);
  // Every input byte is shown: as itself or as one glyph of at most 3 bytes.
  Require(shown.size() >= input.size() && shown.size() <= 3 * input.size());
}

// The printing rule, on its own: the expected output and cursor column.
struct Model {
  std::string output;
  int column = 1;
  bool movedLeft = false;
};

void ModelLineEnd(Model& model) {
  model.output += "\r\n";
  model.column = 1;
}

void ModelPrint(Model& model, const std::string& text) {
  if (text.empty()) return;
  const std::size_t room = static_cast<std::size_t>(kScreenWidth + 1 - model.column);
  if (model.column > 1 && text.size() > room) ModelLineEnd(model);
  for (std::size_t index = 0; index < text.size(); ++index) {
    if (model.column > kScreenWidth) ModelLineEnd(model);
    model.output += text[index];
    ++model.column;
  }
}

// Reads operands from the input; past its end every byte reads as 0.
struct Reader {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t next = 0;

  bool AtEnd() const { return next >= size; }
  std::uint8_t Byte() { return next < size ? data[next++] : 0; }
  std::string Text() {
    // Up to 200 bytes, so texts wider than the screen occur.
    const std::size_t length = Byte() % 201;
    std::string text;
    while (text.size() < length && !AtEnd()) text.push_back(static_cast<char>(Byte()));
    return text;
  }
};

void CheckLines(const std::string& output) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = output.find("\r\n", start);
    const std::size_t length = (end == std::string::npos ? output.size() : end) - start;
    Require(length <= static_cast<std::size_t>(kScreenWidth));
    if (end == std::string::npos) return;
    start = end + 2;
  }
}

void CheckColumnModel(const std::uint8_t* data, std::size_t size) {
  ConsoleStartCapture();
  Model model;
  Reader reader{data, size};
  int operations = 0;
  while (!reader.AtEnd() && operations < 64) {
    ++operations;
    switch (reader.Byte() % 6) {
      case 0: {
        const std::string text = reader.Text();
        ConsolePrint(text);
        ModelPrint(model, text);
        break;
      }
      case 1: {
        const std::string text = reader.Text();
        ConsolePrintLine(text);
        ModelPrint(model, text);
        ModelLineEnd(model);
        break;
      }
      case 2: {
        // Any byte as the column: 0 and 81 to 255 must be refused with 5
        // before anything is written.
        const int column = reader.Byte();
        const std::string before = ConsoleCaptured();
        const int columnBefore = ConsoleColumn();
        int raised = 0;
        try {
          ConsoleMoveToColumn(column);
        } catch (const RaisedError& error) {
          raised = error.number;
        }
        if (column < 1 || column > kScreenWidth) {
          Require(raised == kErrIllegalFunctionCall);
          Require(ConsoleCaptured() == before && ConsoleColumn() == columnBefore);
        } else {
          Require(raised == 0);
          if (column > model.column) {
            model.output.append(static_cast<std::size_t>(column - model.column), ' ');
          } else if (column < model.column) {
            model.movedLeft = true;
          }
          model.column = column;
        }
        break;
      }
      case 3: {
        const auto value = static_cast<std::int16_t>(reader.Byte() | reader.Byte() << 8);
        ConsolePrintIntegerLine(value);
        const int wide = value;
        std::string text(1, wide < 0 ? '-' : ' ');
        text += std::to_string(wide < 0 ? -wide : wide);
        text += ' ';
        ModelPrint(model, text);
        ModelLineEnd(model);
        break;
      }
      case 4:
        ConsoleNewLine();
        ModelLineEnd(model);
        break;
      default:
        // Neither writes to a redirected output; both put the cursor home.
        if (reader.Byte() % 2 == 0) {
          ConsoleClear();
        } else {
          ConsoleResetWindow();
        }
        if (model.column > 1) model.movedLeft = true;
        model.column = 1;
        break;
    }
    Require(ConsoleColumn() >= 1 && ConsoleColumn() <= kScreenWidth + 1);
    Require(ConsoleColumn() == model.column);
  }
  Require(ConsoleCaptured() == model.output);
  if (!model.movedLeft) CheckLines(ConsoleCaptured());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckRendering(std::string(reinterpret_cast<const char*>(data), size));
  CheckColumnModel(data, size);
  return 0;
}
