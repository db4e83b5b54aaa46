#pragma once

#include <QString>

class QObject;
class QsciLexer;

namespace tagwright::documents {

// What the text of a page is written in, which decides how the editor colours it and whether
// it helps with the markup.
enum class EditorLanguage { Html, Css, JavaScript };

// By the name of the page's file: style sheets (.css) and scripts (.js, .mjs) are edited as
// what they are; every other file, and an untitled page, is HTML.
EditorLanguage languageOfFile(const QString& path);

// The lexer that colours a language, its keyword lists brought up to date.
QsciLexer* makeLexer(EditorLanguage language, QObject* parent);

// What a screen reader says of the text area of a page with that name.
QString sourceNameOf(EditorLanguage language, const QString& pageName);

}  // namespace tagwright::documents
