// Text files: settings, exchange files, reports and the error file. Written with
// CR LF line ends; read accepting CR LF or a bare LF, with a Ctrl-Z ending the text
// wherever it stands (as files written by PC programs end). Reading is by field (up
// to a width, never past the line's end) and by line.
//
// The programs hold text in code page 437. A file is read as UTF-8 when it is
// well-formed UTF-8 holding at least one character beyond ASCII (ReadsAsUtf8), and
// as code page 437 otherwise; the reader hands out code page 437 either way. A
// writer writes code page 437 as it is, or as UTF-8.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

// How a text file holds its characters: code page 437 bytes, or UTF-8 (with the
// byte-order mark EF BB BF in front, as some editors write it, for kUtf8WithMark).
enum class TextEncoding { kCp437, kUtf8, kUtf8WithMark };

// The encoding in which code page 437 `text` reads back as it is: `wanted`, but
// UTF-8 where the bytes of code page 437 would be taken for UTF-8 (ReadsAsUtf8).
TextEncoding EncodingThatReadsBack(std::string_view text, TextEncoding wanted);

// Where a character stands in a text file: its line and its column, counting
// characters, both from 1. Line 0 is nowhere.
struct TextPosition {
  int line = 0;
  int column = 0;
  bool operator==(const TextPosition&) const = default;
};

class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter();  // closes, as Close does, if still open

  // Creates the file (an existing one is replaced). With `replaceWhole`, the text
  // goes to a temporary file beside it (the name with ".tmp" added) that replaces
  // the old file only on a successful Close, so a failed write never leaves half a
  // file; after a failure the temporary is removed. The text written is code page
  // 437; the file holds it in `encoding` (AppendCp437AsUtf8 for UTF-8, so ASCII
  // text is the same in all three but for the mark).
  int Create(std::string_view name, bool replaceWhole = false,
             TextEncoding encoding = TextEncoding::kCp437);

  // Inline where the text fits the buffer and needs no change: reports write many
  // short pieces, nearly all of them ASCII.
  void Write(std::string_view text) {
    if (!text.empty() && text.size() <= buffer_.size() - used_ && IsOpen() && error_ == 0 &&
        (encoding_ == TextEncoding::kCp437 || IsAscii(text))) {
      std::memcpy(buffer_.data() + used_, text.data(), text.size());
      used_ += text.size();
      return;
    }
    WriteBeyondBuffer(text);
  }
  void WriteLine(std::string_view text = {});  // text, then CR LF

  // Finishes the file. Returns the first error of Create, the writes and the close,
  // or 0. After an error the writes that follow do nothing.
  int Close();

  bool IsOpen() const { return file_.IsOpen(); }
  int Error() const { return error_; }

 private:
  static bool IsAscii(std::string_view text) {
    unsigned char any = 0;
    for (const char c : text) any |= static_cast<unsigned char>(c);
    return any < 0x80;
  }
  void WriteBeyondBuffer(std::string_view text);
  void WriteBytes(std::string_view bytes);
  void Flush();
  void WriteOut(std::string_view text);
  File file_;
  TextEncoding encoding_ = TextEncoding::kCp437;
  std::string utf8_;  // a piece made UTF-8, kept to be reused
  std::string name_, tempName_;
  // Text goes to the file in transfers of this size: large enough that a report
  // of tens of megabytes costs few system calls.
  static constexpr std::size_t kBufferSize = 64 * 1024;
  std::vector<char> buffer_;  // kBufferSize once created
  std::size_t used_ = 0;
  int64_t written_ = 0;
  int error_ = 0;
};

class TextReader {
 public:
  int Open(std::string_view name);  // 0, or the error code; the text is read whole
  void Close();

  // How the file held its text (a mark in front is no part of the text).
  TextEncoding Encoding() const { return encoding_; }
  // In a file read as UTF-8, the first character code page 437 does not have (it
  // reads as '?'); line 0 when there is none.
  TextPosition FirstUnconvertible() const { return unconvertible_; }

  // No characters and no line left.
  bool AtEnd() const;
  // The current line has no characters left (or the text has ended).
  bool AtLineEnd() const;

  // Up to `width` characters of the current line; fewer when the line ends first.
  std::string_view ReadField(std::size_t width);
  // The rest of the current line; the line end is consumed.
  std::string ReadLine();
  // The rest of the current line, left to be read.
  std::string_view RestOfLine() const;
  // Skips the rest of the current line and its line end.
  void SkipLine();

 private:
  // Where the current line ends: at its LF, or at the end of the text.
  std::size_t LineEnd() const;

  std::string text_;  // code page 437, line ends reduced to LF, cut at a final Ctrl-Z
  TextEncoding encoding_ = TextEncoding::kCp437;
  TextPosition unconvertible_;
  std::size_t pos_ = 0;
  // The line found last (LineEnd): the text from lineStart_ to its end at lineEnd_.
  mutable std::size_t lineStart_ = 1, lineEnd_ = 0;
};

}  // namespace platform
