/*
 * Derives a page's language from its file name, then picks the lexer and spoken name to match,
 * with HTML as the fallback throughout.
 */
#include "editor/editor_language.h"

#include <QFileInfo>

#include "editor/html_lexer.h"
#include "editor/style_sheet_lexers.h"

namespace tagwright::documents {

EditorLanguage languageOfFile(const QString& path) {
  // The part after the last dot, in lower case: "site.min.CSS" gives "css", and a name without a
  // dot gives an empty suffix, hence HTML.
  const QString suffix = QFileInfo(path).suffix().toLower();
  if (suffix == QLatin1String("css")) return EditorLanguage::Css;
  if (suffix == QLatin1String("js") || suffix == QLatin1String("mjs"))
    return EditorLanguage::JavaScript;
  return EditorLanguage::Html;
}

QsciLexer* makeLexer(EditorLanguage language, QObject* parent) {
  switch (language) {
    case EditorLanguage::Css: return new CssLexer(parent);
    case EditorLanguage::JavaScript: return new ScriptLexer(parent);
    case EditorLanguage::Html: break;
  }
  // The lexer belongs to the parent, which deletes it.
  return new HtmlLexer(parent);
}

QString sourceNameOf(EditorLanguage language, const QString& pageName) {
  if (pageName.isEmpty()) return QString();
  switch (language) {
    case EditorLanguage::Css: return QStringLiteral("CSS source of ") + pageName;
    case EditorLanguage::JavaScript: return QStringLiteral("JavaScript source of ") + pageName;
    case EditorLanguage::Html: break;
  }
  return QStringLiteral("HTML source of ") + pageName;
}

}  // namespace tagwright::documents
