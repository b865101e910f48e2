/*
 * Puts together a full name from fixed word lists: a first name by sex, a middle name in about 45
 * of 100 cases, then two different surnames. Choices are made by position in a list, so reordering
 * or resizing a list changes the names a seed gives. The number of draws varies too, which shifts
 * whatever the caller draws next from the same generator.
 */
#include "demo/employee_names.h"

#include <span>

namespace nrw::demo {
namespace {

constexpr const char* kFemaleNames[] = {
    "Ana",      "Beatriz", "Camila",  "Daniela", "Eliane",  "Fernanda", "Gabriela", "Helena",  "Isabela",
    "Juliana",  "Karina",  "Larissa", "Mariana", "Natália", "Olívia",   "Patrícia", "Renata",  "Sabrina",
    "Tatiane",  "Vanessa", "Adriana", "Bruna",   "Cláudia", "Débora",   "Érica",    "Flávia",  "Gisele",
    "Jéssica",  "Letícia", "Márcia",  "Priscila", "Rosana", "Simone",   "Tânia",    "Luciana", "Aline"};
constexpr const char* kMaleNames[] = {
    "André",   "Bruno",   "Carlos",  "Diego",   "Eduardo", "Fábio",   "Gustavo", "Henrique", "Igor",
    "João",    "Leandro", "Marcelo", "Nélson",  "Otávio",  "Paulo",   "Rafael",  "Sérgio",   "Thiago",
    "Vinícius", "Wagner", "Alexandre", "Caio",  "Danilo",  "Emerson", "Felipe",  "Gilberto", "Hugo",
    "Júlio",   "Lucas",   "Márcio",  "Rodrigo", "Rogério", "Samuel",  "Túlio",   "Vítor",    "Antônio"};
// Women's middle names first, men's from kFirstMaleMiddleName on.
constexpr const char* kMiddleNames[] = {"Maria", "Aparecida", "Cristina", "Luiza", "Carolina", "Eduarda",
                                        "José",  "Augusto",   "Henrique", "Luís",  "Roberto",  "Miguel"};
// Splits the list by index: women draw from 0 to 5, men from 6 to 11. A woman's name added to the
// first half means raising this number with it.
constexpr int kFirstMaleMiddleName = 6;
constexpr const char* kSurnames[] = {
    "Almeida",  "Barbosa",   "Cardoso",  "Dias",      "Esteves",  "Ferreira",  "Gonçalves", "Honorato",
    "Lacerda",  "Machado",   "Nogueira", "Oliveira",  "Pereira",  "Queiroz",   "Rezende",   "Siqueira",
    "Teixeira", "Vasconcelos", "Xavier", "Zanetti",   "Araújo",   "Bittencourt", "Campos",  "Domingues",
    "Fagundes", "Guimarães", "Junqueira", "Leme",     "Meireles", "Nascimento", "Prado",    "Ribeiro",
    "Sampaio",  "Toledo",    "Valadares", "Monteiro", "Cunha",    "Peixoto",   "Salgado",   "Brandão",
    "Conceição", "Furtado",  "Moura",    "Pacheco",   "Rocha",    "Soares",    "Tavares",   "Vieira"};

}  // namespace

std::string DrawName(DemoRandom& rng, bool female) {
  const auto firstNames =
      female ? std::span<const char* const>(kFemaleNames) : std::span<const char* const>(kMaleNames);
  std::string name(rng.Pick(firstNames));
  // The chance is drawn for everyone, the middle name's position only when it succeeds.
  if (rng.Chance(45)) {
    const int first = female ? 0 : kFirstMaleMiddleName;
    const int last = female ? kFirstMaleMiddleName - 1 : static_cast<int>(std::size(kMiddleNames)) - 1;
    name += std::string(" ") + kMiddleNames[rng.Between(first, last)];
  }
  const std::span<const char* const> surnames(kSurnames);
  const std::string mother = rng.Pick(surnames);
  // Repeated until the texts differ, so the list needs at least two distinct surnames or the loop
  // would not end.
  std::string father = rng.Pick(surnames);
  while (father == mother) father = rng.Pick(surnames);
  return name + " " + mother + " " + father;
}

}  // namespace nrw::demo
