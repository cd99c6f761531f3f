#pragma once
// What a cell of a tree or table shows of a long text. Painting elides the whole text of a cell
// each time, which for a value of megabytes takes seconds; a cell therefore shows at most a few
// thousand characters and says that it is cut. Copying a row and the raw XML keep the whole text
// (FULL_TEXT_ROLE).

#include <cstddef>
#include <string_view>

#include <QString>

namespace kolvaro::app {

inline constexpr qsizetype CELL_TEXT_LIMIT = 4000;  // characters; far more than any column shows
// The whole text of a cell whose display text was cut; absent (invalid) for a text shown whole.
inline constexpr int FULL_TEXT_ROLE = Qt::UserRole + 2;

// The text, or its first CELL_TEXT_LIMIT characters followed by "…"; never cuts a character.
QString capped_cell_text(std::string_view utf8);
// Whether capped_cell_text cuts this text.
bool cell_text_is_cut(std::string_view utf8);

}  // namespace kolvaro::app
