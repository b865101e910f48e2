// The demo's pay rules: what each position earns and each class pays in
// 2024 money, the yearly collective raises and the month they fall in, the
// union fees, and the rounding of money.
#pragma once

namespace nrw::demo {

// The yearly collective raise (%), by year of the agreement.
double CollectiveRaise(int year);

// The month of the collective agreement: March at the school, May at the
// services company.
int BaseMonth(int empresa);

// Salary of each position in 2024 money.
double PositionSalary(int cargo);

// Rate of one class of each type in 2024 money.
double ClassRate(int tipoAula);

// Monthly union fee of a member.
double MemberFee(int sindicato);

// `value` rounded to cents.
double Cents(double value);

}  // namespace nrw::demo
