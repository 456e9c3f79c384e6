// Text files over the file layer, so the test seams reach them too. The writer
// buffers and keeps the first error for Close; the reader takes the whole file at
// once and reduces its line ends to bare LFs before anyone reads it.
#include "platform/textfile.h"

#include <algorithm>
#include <cstring>

#include "platform/cp437.h"

namespace platform {
namespace {

constexpr char kCtrlZ = '\x1a';
constexpr std::string_view kByteOrderMark = "\xef\xbb\xbf";

void KeepFirstError(int& error, int code) {
  if (error == ioerr::kNone) error = code;
}

// Every line end made an LF: CR LF, a bare LF and a bare CR (files from older
// Macintosh programs) alike. The text ends at a Ctrl-Z that only line ends and
// further Ctrl-Zs follow; a Ctrl-Z before other text stays in its line, for the
// reader to judge.
std::string NormalizedText(std::string_view raw) {
  const std::size_t lastText = raw.find_last_not_of("\r\n\x1a");
  const std::size_t ctrlZ = raw.find(kCtrlZ, lastText == std::string_view::npos ? 0 : lastText + 1);
  raw = raw.substr(0, ctrlZ);
  std::string text;
  text.reserve(raw.size());
  for (std::size_t start = 0;;) {
    const std::size_t cr = raw.find('\r', start);
    text.append(raw.substr(start, cr - start));
    if (cr == std::string_view::npos) break;
    text += '\n';
    start = cr + 1;
    if (start < raw.size() && raw[start] == '\n') ++start;
  }
  return text;
}

// The whole file; a read that comes back short is a read fault.
int ReadWholeFile(std::string_view name, std::string& contents) {
  File file;
  int error = FileOpenForReading(name, file);
  if (error != ioerr::kNone) return error;
  int64_t length = 0;
  error = FileLength(file, length);
  if (error == ioerr::kNone) {
    contents.resize(static_cast<std::size_t>(length));
    std::size_t transferred = 0;
    error = FileReadAt(file, 0, contents.data(), contents.size(), transferred);
    if (error == ioerr::kNone && transferred < contents.size()) error = ioerr::kReadFault;
  }
  KeepFirstError(error, FileClose(file));
  return error;
}

}  // namespace

TextEncoding EncodingThatReadsBack(std::string_view text, TextEncoding wanted) {
  return wanted == TextEncoding::kCp437 && ReadsAsUtf8(text) ? TextEncoding::kUtf8 : wanted;
}

TextWriter::~TextWriter() { Close(); }

int TextWriter::Create(std::string_view name, bool replaceWhole, TextEncoding encoding) {
  Close();
  name_ = std::string(name);
  tempName_ = replaceWhole ? name_ + ".tmp" : std::string();
  buffer_.resize(kBufferSize);
  encoding_ = encoding;
  used_ = 0;
  written_ = 0;
  error_ = FileCreate(replaceWhole ? tempName_ : name_, file_);
  if (encoding == TextEncoding::kUtf8WithMark) WriteBytes(kByteOrderMark);
  return error_;
}

void TextWriter::WriteBeyondBuffer(std::string_view text) {
  if (encoding_ != TextEncoding::kCp437 && !IsAscii(text)) {
    utf8_.clear();
    AppendCp437AsUtf8(utf8_, text);
    WriteBytes(utf8_);
    return;
  }
  WriteBytes(text);
}

void TextWriter::WriteBytes(std::string_view text) {
  if (text.empty() || !IsOpen() || error_ != ioerr::kNone) return;
  if (text.size() > buffer_.size() - used_) {
    Flush();
    if (text.size() > buffer_.size()) {
      WriteOut(text);
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
}

void TextWriter::WriteLine(std::string_view text) {
  Write(text);
  Write("\r\n");
}

int TextWriter::Close() {
  if (!IsOpen()) return error_;
  Flush();
  bool replacing = !tempName_.empty();
  // The new text must be on disk before its name replaces the old file's, or a
  // crash could leave the name on an empty file.
  if (replacing && error_ == ioerr::kNone) error_ = FileCommit(file_);
  KeepFirstError(error_, FileClose(file_));
  if (replacing) {
    if (error_ == ioerr::kNone) error_ = FileReplace(tempName_, name_);
    // And the rename durable, so that what was written stays after a power cut.
    if (error_ == ioerr::kNone) error_ = SyncFolderOf(name_);
    if (error_ != ioerr::kNone) FileDelete(tempName_);
  }
  return error_;
}

void TextWriter::Flush() {
  WriteOut(std::string_view(buffer_.data(), used_));
  used_ = 0;
}

void TextWriter::WriteOut(std::string_view text) {
  if (error_ != ioerr::kNone || text.empty()) return;
  std::size_t transferred = 0;
  int code = FileWriteAt(file_, written_, text.data(), text.size(), transferred);
  written_ += static_cast<int64_t>(transferred);
  if (code == ioerr::kNone && transferred < text.size()) code = ioerr::kWriteFault;
  error_ = code;
}

int TextReader::Open(std::string_view name) {
  Close();
  std::string raw;
  int error = ReadWholeFile(name, raw);
  if (error != ioerr::kNone) return error;
  if (!ReadsAsUtf8(raw)) {
    text_ = NormalizedText(raw);
    return error;
  }
  std::string_view utf8 = raw;
  encoding_ = utf8.starts_with(kByteOrderMark) ? TextEncoding::kUtf8WithMark : TextEncoding::kUtf8;
  if (encoding_ == TextEncoding::kUtf8WithMark) utf8.remove_prefix(kByteOrderMark.size());
  // Line ends and Ctrl-Zs are the same bytes in both: the lines are found first.
  text_ = NormalizedText(utf8);
  if (const std::size_t at = Utf8ToCp437(text_); at != std::string::npos) {
    const std::size_t lineStart = text_.rfind('\n', at) + 1;  // npos + 1 is 0
    unconvertible_.line = 1 + static_cast<int>(std::count(text_.begin(), text_.begin() + lineStart, '\n'));
    unconvertible_.column = 1 + static_cast<int>(at - lineStart);
  }
  return error;
}

void TextReader::Close() {
  text_.clear();
  encoding_ = TextEncoding::kCp437;
  unconvertible_ = {};
  pos_ = 0;
  lineStart_ = 1;
  lineEnd_ = 0;
}

bool TextReader::AtEnd() const { return pos_ >= text_.size(); }

bool TextReader::AtLineEnd() const { return AtEnd() || text_[pos_] == '\n'; }

std::string_view TextReader::ReadField(std::size_t width) {
  const std::size_t length = std::min(width, LineEnd() - pos_);
  const std::string_view field = std::string_view(text_).substr(pos_, length);
  pos_ += length;
  return field;
}

std::string_view TextReader::RestOfLine() const {
  return std::string_view(text_).substr(pos_, LineEnd() - pos_);
}

std::string TextReader::ReadLine() {
  std::string line = text_.substr(pos_, LineEnd() - pos_);
  SkipLine();
  return line;
}

void TextReader::SkipLine() {
  std::size_t end = LineEnd();
  pos_ = end < text_.size() ? end + 1 : end;
}

std::size_t TextReader::LineEnd() const {
  if (pos_ < lineStart_ || pos_ > lineEnd_) {
    const std::size_t end = text_.find('\n', pos_);
    lineStart_ = pos_;
    lineEnd_ = end == std::string::npos ? text_.size() : end;
  }
  return lineEnd_;
}

}  // namespace platform
