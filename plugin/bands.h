// The bands of the work-card report (reports/atualizacao_ctps.json), by what
// they print. Each section has a header band (its title and column
// captions) and, numbered one above it, a row band printed once per row.
// The plug-in prints the bands by these names, and so do its tests; a test
// checks each against the shipped definition.
#pragma once

namespace ctps::band {

inline constexpr int kEmployeeHeader = 8;  // the employee's data, at the top of the card
inline constexpr int kSalaryHeader = 9;
inline constexpr int kSalaryRow = 10;
inline constexpr int kLeaveHeader = 11;
inline constexpr int kLeaveRow = 12;
inline constexpr int kVacationHeader = 13;
inline constexpr int kVacationRow = 14;
inline constexpr int kUnionContributionHeader = 15;
inline constexpr int kUnionContributionRow = 16;
inline constexpr int kPositionHeader = 17;
inline constexpr int kPositionRow = 18;
inline constexpr int kWorkScheduleHeader = 19;  // its column captions come in C1..C5
inline constexpr int kWorkScheduleRow = 20;
inline constexpr int kWorkplaceHeader = 21;
inline constexpr int kWorkplaceRow = 22;
inline constexpr int kStabilityHeader = 23;
inline constexpr int kStabilityRow = 24;
inline constexpr int kAnnotationHeader = 25;
inline constexpr int kAnnotationRow = 26;
inline constexpr int kCardClosing = 27;  // place, date and the two signatures
inline constexpr int kEmptySection = 28;  // a section without rows: its caption in C1
inline constexpr int kTerminationHeader = 29;
inline constexpr int kTerminationRow = 30;
inline constexpr int kTeacherSalaryHeader = 32;  // a teacher's salaries by kind of lesson
inline constexpr int kTeacherSalaryRow = 33;
inline constexpr int kTeacherLessonsHeader = 34;  // a teacher's weekly lessons by kind
inline constexpr int kTeacherLessonsRow = 35;

}  // namespace ctps::band
