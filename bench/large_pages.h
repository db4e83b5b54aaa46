#pragma once

#include <QByteArray>

namespace tagwright::bench {

// Pages for measuring the editor on large input. All are deterministic: the same bytes on
// every run, so that figures can be compared.

// A long page of ordinary markup, many short lines (tables, text with entities, comments,
// attributes, inline script), of about `bytes` bytes; LF line endings.
QByteArray LargePage(qsizetype bytes);

// A minified page: the same kinds of markup on one single line of about `bytes` bytes.
QByteArray SingleLinePage(qsizetype bytes);

// A minified page of mostly text, as sites serve them: paragraphs and list items of prose a
// few hundred characters long between short tags, on one single line of about `bytes` bytes.
// No run of words repeats, so an editor cannot reuse the measure of one run for another.
QByteArray ProseSingleLinePage(qsizetype bytes);

inline constexpr qsizetype kLargePageBytes = 20 * 1024 * 1024;
inline constexpr qsizetype kSingleLinePageBytes = 2 * 1024 * 1024;

}  // namespace tagwright::bench
