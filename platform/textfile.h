// Text files: settings, exchange files, reports and the error file. Written with
// CR LF line ends; read accepting CR LF or a bare LF, with a Ctrl-Z ending the text
// wherever it stands (as files written by PC programs end). Reading is by field (up
// to a width, never past the line's end) and by line.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace platform {

class TextWriter {
 public:
  TextWriter() = default;
  TextWriter(const TextWriter&) = delete;
  TextWriter& operator=(const TextWriter&) = delete;
  ~TextWriter();  // closes, as Close does, if still open

  // Creates the file (an existing one is replaced). With `replaceWhole`, the text
  // goes to a temporary file beside it (the name with ".tmp" added) that replaces
  // the old file only on a successful Close, so a failed write never leaves half a
  // file; after a failure the temporary is removed.
  int Create(std::string_view name, bool replaceWhole = false);

  // Inline where the text fits the buffer: reports write many short pieces.
  void Write(std::string_view text) {
    if (!text.empty() && text.size() <= buffer_.size() - used_ && IsOpen() && error_ == 0) {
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
  void WriteBeyondBuffer(std::string_view text);
  void Flush();
  void WriteOut(std::string_view text);
  File file_;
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

  std::string text_;  // line ends reduced to LF, cut at a final Ctrl-Z
  std::size_t pos_ = 0;
  // The line found last (LineEnd): the text from lineStart_ to its end at lineEnd_.
  mutable std::size_t lineStart_ = 1, lineEnd_ = 0;
};

}  // namespace platform
