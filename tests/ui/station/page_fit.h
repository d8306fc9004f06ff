#pragma once
// What a page shows cut off, walked control by control: a text wider or
// taller than the control that holds it (measured with the control's own
// font against its contents rect), a control outside its parent, two
// controls of one parent drawn over each other, a control squeezed to
// nothing. Nothing here knows a page: every page is walked the same way.
#include <QWidget>
#include <string>
#include <vector>

namespace vorn::testing {

struct FitProblem {
  std::string control;  // its object name, or its kind and text
  std::string what;
};

// The problems of the visible controls under `page`.
std::vector<FitProblem> fit_problems(const QWidget* page);

// One line of each problem, for a test's message.
std::string fit_report(const std::vector<FitProblem>& problems);

}  // namespace vorn::testing
