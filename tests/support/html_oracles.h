#pragma once

// Independent HTML parsers to hold ours to: parse5's tree (elements, the tags that opened and
// closed them, the tokenizer's errors) and html5lib's tree-construction errors, for pages
// given in bulk (each oracle is one process per call: its start costs more than a page).
// Offsets are bytes of the page's UTF-8, invalid bytes read as the Encoding standard reads
// them (U+FFFD), as our parser reads them. The scripts are in tests/markup.

#include "markup/html_parser.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tagwright::testing {

// parent of an element parse5 took out of the tree again (a body a frameset replaced).
inline constexpr int detachedElement = -2;

// One line of output per page, from one run of the program.
inline std::vector<QByteArray> runHtmlOracle(const QString& program, const QStringList& arguments,
                                             const std::vector<std::string>& pages) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("NODE_PATH"), QStringLiteral("/usr/share/nodejs"));
  process.setProcessEnvironment(environment);
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(program, arguments);
  if (!process.waitForStarted(-1)) {
    throw std::runtime_error("cannot start " + program.toStdString() + ": " +
                             process.errorString().toStdString());
  }
  QByteArray input;
  for (const std::string& page : pages) {
    input += QByteArray::number(qsizetype(page.size())) + '\n';
    input += QByteArray(page.data(), qsizetype(page.size()));
  }
  process.write(input);
  process.closeWriteChannel();
  process.waitForFinished(-1);
  const QByteArray output = process.readAllStandardOutput();
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
    throw std::runtime_error(program.toStdString() + " " + arguments.join(' ').toStdString() +
                             " failed: " + process.readAllStandardError().toStdString());
  }
  std::vector<QByteArray> lines;
  for (const QByteArray& line : output.split('\n')) {
    if (!line.isEmpty()) lines.push_back(line);
  }
  if (lines.size() != pages.size()) {
    throw std::runtime_error(program.toStdString() + " answered " + std::to_string(lines.size()) +
                             " of " + std::to_string(pages.size()) + " pages");
  }
  return lines;
}

inline QString htmlOracleScript(const char* name) {
  return QStringLiteral(TAGWRIGHT_FIXTURES "/../markup/") + QLatin1String(name);
}

// The tokenizer error of a standard's code ("eof-in-tag"), or false when it is not one of them.
inline bool tokenizerErrorCode(const QString& name, markup::ErrorCode* code) {
  static const std::map<QString, markup::ErrorCode> codes = [] {
    std::map<QString, markup::ErrorCode> all;
    for (int value = 0;; ++value) {
      const auto candidate = markup::ErrorCode(value);
      if (!markup::isTokenizerError(candidate)) break;
      all.emplace(QString::fromLatin1(markup::errorCodeName(candidate)), candidate);
    }
    return all;
  }();
  const auto found = codes.find(name);
  if (found == codes.end()) return false;
  *code = found->second;
  return true;
}

// The elements parse5 holds open as a token starts (before it takes the token): indices into
// the page's elements, innermost first.
struct Parse5Open {
  std::size_t offset = 0;
  std::vector<int> elements;
};

struct Parse5Page {
  // The elements in the order parse5 made them, and the errors of its tokenizer with the
  // offset it reports them at (span and element left empty). Its few tree-construction errors
  // are left out: html5lib is the oracle for those.
  markup::Document document;
  std::vector<Parse5Open> open;  // at every token, when asked for
  bool failed = false;  // parse5 itself failed on the page: no answer
};

inline std::vector<Parse5Page> parse5Pages(const std::vector<std::string>& pages,
                                           bool withOpen = false) {
  QStringList arguments{htmlOracleScript("parse5_tree.js")};
  if (withOpen) arguments << QStringLiteral("--open");
  const std::vector<QByteArray> lines = runHtmlOracle(QStringLiteral("node"), arguments, pages);
  std::vector<Parse5Page> results;
  results.reserve(lines.size());
  for (const QByteArray& line : lines) {
    const QJsonObject page = QJsonDocument::fromJson(line).object();
    Parse5Page result;
    result.failed = page.contains(QStringLiteral("failed"));
    markup::Document& document = result.document;
    for (const QJsonValue& value : page.value(QStringLiteral("elements")).toArray()) {
      const QJsonArray item = value.toArray();
      markup::Element element;
      element.name = item.at(0).toString().toStdString();
      const QString ns = item.at(1).toString();
      element.ns = ns == QLatin1String("svg")    ? markup::Namespace::Svg
                   : ns == QLatin1String("math") ? markup::Namespace::MathMl
                                                 : markup::Namespace::Html;
      element.parent = item.at(9).toBool() ? detachedElement : item.at(2).toInt();
      const auto span = [&](int at) {
        const qint64 begin = item.at(at).toInteger();
        if (begin < 0) return markup::Span{};
        return markup::Span{std::size_t(begin), std::size_t(item.at(at + 1).toInteger())};
      };
      element.startTag = span(3);
      element.endTag = span(5);
      const QString opened = item.at(7).toString();
      element.opened = opened == QLatin1String("tag")    ? markup::Opened::ByStartTag
                       : opened == QLatin1String("copy") ? markup::Opened::Reconstructed
                                                         : markup::Opened::Implied;
      const QString closed = item.at(8).toString();
      element.closed = closed == QLatin1String("end")     ? markup::Closed::ByEndTag
                       : closed == QLatin1String("other") ? markup::Closed::ByOtherEndTag
                       : closed == QLatin1String("void")  ? markup::Closed::Void
                       : closed == QLatin1String("eof")   ? markup::Closed::AtEndOfFile
                                                          : markup::Closed::Implied;
      document.elements.push_back(std::move(element));
    }
    for (const QJsonValue& value : page.value(QStringLiteral("errors")).toArray()) {
      const QJsonArray item = value.toArray();
      markup::ParseError error;
      if (!tokenizerErrorCode(item.at(0).toString(), &error.code)) continue;
      error.offset = std::size_t(item.at(1).toInteger());
      document.errors.push_back(error);
    }
    std::stable_sort(document.errors.begin(), document.errors.end(),
                     [](const markup::ParseError& a, const markup::ParseError& b) {
                       return a.offset < b.offset;
                     });
    for (const QJsonValue& value : page.value(QStringLiteral("open")).toArray()) {
      const QJsonArray item = value.toArray();
      Parse5Open open{std::size_t(item.at(0).toInteger()), {}};
      for (const QJsonValue& element : item.at(1).toArray()) {
        open.elements.push_back(element.toInt());
      }
      result.open.push_back(std::move(open));
    }
    results.push_back(std::move(result));
  }
  return results;
}

inline std::vector<markup::Document> parse5Trees(const std::vector<std::string>& pages) {
  std::vector<markup::Document> documents;
  for (Parse5Page& page : parse5Pages(pages)) documents.push_back(std::move(page.document));
  return documents;
}

inline markup::Document parse5Tree(std::string_view page) {
  return parse5Trees({std::string(page)}).front();
}

struct Html5libError {
  std::string name;     // html5lib's own ("unexpected-end-tag", "adoption-agency-1.3")
  std::size_t offset;   // the byte after the token that caused it
  std::string element;  // the tag name it names, or empty
  std::string phase;    // html5lib's class for the insertion mode ("InCaptionPhase")
};

// html5lib's tree-construction errors of each page (its tokenizer's are left out: parse5 is the
// oracle for those); none for a page html5lib fails on (its own asserts stop it).
inline std::vector<std::optional<std::vector<Html5libError>>> html5libTreeErrors(
    const std::vector<std::string>& pages) {
  const std::vector<QByteArray> lines = runHtmlOracle(
      QStringLiteral("/usr/bin/python3"), {htmlOracleScript("html5lib_errors.py")}, pages);
  std::vector<std::optional<std::vector<Html5libError>>> all;
  all.reserve(lines.size());
  for (const QByteArray& line : lines) {
    const QJsonDocument answer = QJsonDocument::fromJson(line);
    if (!answer.isArray()) {
      all.emplace_back();
      continue;
    }
    std::vector<Html5libError> errors;
    for (const QJsonValue& value : answer.array()) {
      const QJsonArray item = value.toArray();
      errors.push_back({item.at(0).toString().toStdString(),
                        std::size_t(item.at(1).toInteger()),
                        item.at(2).toString().toStdString(), item.at(3).toString().toStdString()});
    }
    all.push_back(std::move(errors));
  }
  return all;
}

}  // namespace tagwright::testing
