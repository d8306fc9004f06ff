#pragma once
// The measure names file.
//
// Equation.txt holds sixteen records of four lines, record k describing
// measure k: its display name, a second text line, and two integers. Only the
// names are kept; the other lines are read past, the integers being checked
// for form only.
#include <array>
#include <string>
#include <string_view>

#include "text/text_file.h"

namespace vorn {

inline constexpr int kMeasureChannels = 16;  // measure charts of the window

// Names of measures 1 to 16 at indices 0 to 15, exactly as read (no trimming).
using MeasureNames = std::array<std::string, kMeasureChannels>;

// The file's name, opened from the working directory.
inline constexpr std::string_view kMeasureNamesFile = "Equation.txt";

// Warning shown when the file cannot be opened.
inline constexpr std::string_view kMeasureNamesMissing = "fichier\"Equation.txt\" Introuvable";

// Reads the sixteen records from `in`, storing the name of record k in
// names[k - 1] as soon as it is read. Past the end of the file names read
// empty and integers 0, so a short file is accepted. An integer line that does
// not hold an integer raises vcl::EInOutError (kInvalidNumericInput): the
// names stored before it, the failing record's name included, stay stored and
// the later entries keep what they held.
void read_measure_names(vcl::TextReader& in, MeasureNames& names);

// Caption of a measure's summary label from its name: the name, ": ".
std::string measure_name_caption(std::string_view name);

}  // namespace vorn
