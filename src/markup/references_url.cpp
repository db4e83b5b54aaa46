/*
 * Resolves a reference against a file: URL in the manner of the URL standard. resolveFileUrl
 * parses the base alone, then the reference with that base, and writes the result out both as a
 * URL and as a decoded path. parseFile cleans the input and checks its scheme; parseFromFileState
 * settles the host and what is inherited from the base, then parsePath and parseQueryAndFragment
 * go on from the same offset i. Components are percent-encoded as they are read, so a FileUrl
 * holds them ready to be joined.
 */
#include "markup/references.h"

#include <cstdint>

#include "markup/reference_chars.h"

namespace tagwright::markup {

using namespace detail;

namespace {

// Which part of the URL a byte goes into; each part escapes a different set.
enum class EncodeSet : std::uint8_t { Path, Query, Fragment };

bool encodes(EncodeSet set, unsigned char c) {
  // Controls, DEL and all non-ASCII bytes are escaped in each part. '%' is in none of the sets, so
  // escapes already written are not escaped twice.
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
    case EncodeSet::Fragment:
      return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::Query:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '\'';
    case EncodeSet::Path:
      return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>' || c == '?' || c == '`' ||
             c == '{' || c == '}';
  }
  return false;
}

void encodeInto(std::string& out, unsigned char c, EncodeSet set) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  if (!encodes(set, c)) {
    out.push_back(char(c));
    return;
  }
  // Works byte by byte, so a UTF-8 character becomes several escapes: the bytes C3 A9 give
  // "%C3%A9".
  out.push_back('%');
  out.push_back(kHex[c >> 4]);
  out.push_back(kHex[c & 15]);
}

bool isSingleDot(std::string_view segment) {
  // An encoded dot counts as a dot, in either case of the hex digit.
  return segment == "." || equalsLower(segment, "%2e");
}

bool isDoubleDot(std::string_view segment) {
  return segment == ".." || equalsLower(segment, ".%2e") || equalsLower(segment, "%2e.") ||
         equalsLower(segment, "%2e%2e");
}

// With normalized set only "C:" passes; otherwise "C|" does too.
bool isWindowsDriveLetter(std::string_view text, bool normalized) {
  return text.size() == 2 && isAlpha(text[0]) && (text[1] == ':' || (!normalized && text[1] == '|'));
}

// Whether the text starts with a Windows drive letter as the URL standard defines it.
bool startsWithDriveLetter(std::string_view text) {
  if (text.size() < 2 || !isWindowsDriveLetter(text.substr(0, 2), false)) return false;
  if (text.size() == 2) return true;
  const char c = text[2];
  // The letter must be a whole segment: "C:/x" passes, "C:x" does not.
  return c == '/' || c == '\\' || c == '?' || c == '#';
}

// An absent query differs from an empty one: the empty one still writes its '?'. The same holds
// for the fragment. The path's segments are kept without slashes.
struct FileUrl {
  std::string host;
  std::vector<std::string> path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

void shorten(FileUrl& url) {
  // A drive letter standing alone is not removed, so ".." cannot climb above "/C:".
  if (url.path.size() == 1 && isWindowsDriveLetter(url.path[0], true)) return;
  if (!url.path.empty()) url.path.pop_back();
}

// The path state, from input[i] to the end of the path.
void parsePath(std::string_view input, std::size_t& i, FileUrl& url) {
  const std::size_t n = input.size();
  std::string buffer;
  while (true) {
    const bool atEnd = i >= n;
    const char c = atEnd ? '\0' : input[i];
    // A backslash separates segments just as a slash does.
    if (atEnd || c == '/' || c == '\\' || c == '?' || c == '#') {
      const bool segmentEnds = !atEnd && (c == '/' || c == '\\');
      if (isDoubleDot(buffer)) {
        shorten(url);
        // A final ".." leaves an empty segment, so the path ends in a slash: "a/b/.." becomes
        // "/a/".
        if (!segmentEnds) url.path.emplace_back();
      } else if (isSingleDot(buffer)) {
        if (!segmentEnds) url.path.emplace_back();
      } else {
        // Only the first segment can be a drive, and its '|' is turned into ':' here, so shorten
        // can test for the normalized form.
        if (url.path.empty() && isWindowsDriveLetter(buffer, false)) buffer[1] = ':';
        url.path.push_back(buffer);
      }
      buffer.clear();
      // i is left on the '?' or '#', which parseQueryAndFragment looks for.
      if (atEnd || c == '?' || c == '#') return;
      ++i;
      continue;
    }
    encodeInto(buffer, static_cast<unsigned char>(c), EncodeSet::Path);
    ++i;
  }
}

// The query and fragment states, from input[i].
void parseQueryAndFragment(std::string_view input, std::size_t& i, FileUrl& url) {
  const std::size_t n = input.size();
  if (i < n && input[i] == '?') {
    ++i;
    std::string query;
    while (i < n && input[i] != '#')
      encodeInto(query, static_cast<unsigned char>(input[i++]), EncodeSet::Query);
    // Replaces any query taken from the base, even when the new one is empty.
    url.query = std::move(query);
  }
  if (i < n && input[i] == '#') {
    ++i;
    std::string fragment;
    while (i < n) encodeInto(fragment, static_cast<unsigned char>(input[i++]), EncodeSet::Fragment);
    url.fragment = std::move(fragment);
  }
}

// The URL standard's parser from the file state on, for a file: URL; `base` is a file: URL
// or null.
std::optional<FileUrl> parseFromFileState(std::string_view input, const FileUrl* base) {
  FileUrl url;
  std::size_t i = 0;
  const std::size_t n = input.size();
  auto slash = [&](std::size_t at) { return at < n && (input[at] == '/' || input[at] == '\\'); };
  bool pathStarts = false;  // the path state is next, at i
  if (slash(i)) {
    ++i;
    if (slash(i)) {
      ++i;
      // The file host state.
      std::size_t end = i;
      while (end < n && input[end] != '/' && input[end] != '\\' && input[end] != '?' &&
             input[end] != '#')
        ++end;
      const std::string_view host = input.substr(i, end - i);
      if (isWindowsDriveLetter(host, false)) {
        // The drive letter is the path's first segment.
      } else {
        std::string lowered;
        for (char c : percentDecoded(host)) lowered.push_back(lower(c));
        // "localhost" is stored as no host, which is what resolveFileUrl takes as local.
        if (lowered != "localhost") url.host = lowered;
        // A forbidden character in the decoded host fails the whole URL.
        if (url.host.find_first_of(" #%/:<>?@[\\]^|") != std::string::npos) return std::nullopt;
        i = end;
        // The path start state: a slash there is the path's own.
        if (slash(i)) ++i;
      }
      pathStarts = true;
    } else {
      if (base != nullptr) {
        url.host = base->host;
        if (!startsWithDriveLetter(input.substr(i)) && !base->path.empty() &&
            isWindowsDriveLetter(base->path[0], true))
          url.path.push_back(base->path[0]);
      }
      pathStarts = true;
    }
  } else if (base != nullptr) {
    url.host = base->host;
    url.path = base->path;
    url.query = base->query;
    // An empty reference is the base itself without its fragment.
    if (i >= n) return url;
    if (input[i] == '?') {
      url.query = std::string();
    } else if (input[i] == '#') {
      url.fragment = std::string();
    } else {
      // A relative path drops the base's query and last segment: "c.html" against "/a/b.html"
      // gives "/a/c.html".
      url.query.reset();
      if (!startsWithDriveLetter(input.substr(i)))
        shorten(url);
      else
        url.path.clear();
      pathStarts = true;
    }
  } else {
    pathStarts = true;
  }
  if (pathStarts) parsePath(input, i, url);
  parseQueryAndFragment(input, i, url);
  return url;
}

// Leading and trailing C0 controls and spaces off, tabs and newlines taken out.
std::string cleaned(std::string_view input) {
  std::size_t begin = 0;
  std::size_t end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i)
    if (input[i] != '\t' && input[i] != '\n' && input[i] != '\r') out.push_back(input[i]);
  return out;
}

// The scheme the input starts with, lower case; empty when it has none.
std::string schemeOf(std::string_view input) {
  if (input.empty() || !isAlpha(input[0])) return {};
  std::size_t i = 1;
  while (i < input.size() &&
         (isAlnum(input[i]) || input[i] == '+' || input[i] == '-' || input[i] == '.'))
    ++i;
  // Without a ':' straight after the name there is no scheme, so "img/x:1" is relative.
  if (i >= input.size() || input[i] != ':') return {};
  std::string scheme;
  for (std::size_t k = 0; k < i; ++k) scheme.push_back(lower(input[k]));
  return scheme;
}

std::optional<FileUrl> parseFile(std::string_view raw, const FileUrl* base) {
  const std::string input = cleaned(raw);
  const std::string scheme = schemeOf(input);
  if (!scheme.empty()) {
    // "C:/x" ends here as well, since its drive letter reads as the scheme "c".
    if (scheme != "file") return std::nullopt;
    // Takes off "file:", five bytes. The base still counts, so "file:x.html" is read as relative
    // to it.
    return parseFromFileState(std::string_view(input).substr(5), base);
  }
  if (base == nullptr) return std::nullopt;
  return parseFromFileState(input, base);
}

std::string serialized(const FileUrl& url) {
  std::string out = "file://" + url.host;
  for (const std::string& segment : url.path) {
    out.push_back('/');
    out += segment;
  }
  if (url.query) {
    out.push_back('?');
    out += *url.query;
  }
  if (url.fragment) {
    out.push_back('#');
    out += *url.fragment;
  }
  return out;
}

}  // namespace

std::string percentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be there, or the '%' is kept as it is. "%41" gives 4 * 16 + 1 = 65, 'A'.
    if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
      out.push_back(char(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::optional<ResolvedUrl> resolveFileUrl(std::string_view reference, std::string_view base) {
  const std::optional<FileUrl> baseUrl = parseFile(base, nullptr);
  // When the base does not parse as a file: URL, a reference with its own file: scheme can still
  // succeed.
  const std::optional<FileUrl> url = parseFile(reference, baseUrl ? &*baseUrl : nullptr);
  if (!url) return std::nullopt;
  ResolvedUrl resolved;
  resolved.local = url->host.empty();
  resolved.href = serialized(*url);
  std::string path;
  for (const std::string& segment : url->path) {
    path.push_back('/');
    path += segment;
  }
  if (path.empty()) path.push_back('/');
  // Decoded after the path is complete, so "a%20b" becomes "a b" here while href keeps the escape.
  resolved.path = percentDecoded(path);
  // An absent and an empty query look the same here; href still tells them apart.
  resolved.query = url->query.value_or(std::string());
  resolved.fragment = url->fragment;
  return resolved;
}

}  // namespace tagwright::markup
