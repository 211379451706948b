// Grammar::BaseInflector: conjugates one plain form through the Lua rule
// module of its kind, one form at a time; Grammar::AnyInflector picks the
// verb class of a bare verb.
#pragma once

#include <memory>
#include <string>

#include "velra_export.h"

namespace Grammar {

// The kinds of inflector; 2 names none.
enum class InflectorType : int { Ichidan = 0, Godan = 1, Adjective = 3, Adverb = 4, Copula = 5 };

class VELRA_API BaseInflector {
 public:
  // Opens the module of the type. Throws std::invalid_argument "Invalid
  // inflector type" for any other value, LuaScripting::LuaException when the
  // module cannot be required.
  explicit BaseInflector(InflectorType type);
  virtual ~BaseInflector();
  BaseInflector(const BaseInflector&) = delete;
  BaseInflector& operator=(const BaseInflector&) = delete;

  // Binds the inflector to word; throws LuaScripting::LuaException when the
  // module refuses it. Plain and current forms hold the word either way.
  BaseInflector& plainForm(const std::string& word);
  BaseInflector& restart();       // current := plain
  BaseInflector& presentPlain();  // changes nothing
  std::string String() const;     // the current form

  // Each sets the current form to one form of the plain form, computed
  // afresh by the Lua instance (forms do not compose); a form the kind lacks
  // or that fails is empty. They never throw.
  BaseInflector& presentNegative();
  BaseInflector& pastPlain();
  BaseInflector& pastNegative();
  BaseInflector& presentNegativeContinous();
  BaseInflector& presumptiveVolitional();
  BaseInflector& pastPresumptive();
  BaseInflector& passive();
  BaseInflector& potential();
  BaseInflector& causative();
  BaseInflector& conjunctive();
  BaseInflector& adverbial();
  BaseInflector& causativePassive();
  BaseInflector& imperative();
  BaseInflector& politeForm();
  BaseInflector& desire();
  BaseInflector& easyToDo();
  BaseInflector& difficultyToDo();
  BaseInflector& excessiveness();
  BaseInflector& simultaneous();
  BaseInflector& politeImparative();
  BaseInflector& negative();
  BaseInflector& past();

  struct Impl;

 protected:
  explicit BaseInflector(std::unique_ptr<Impl> impl);
  Impl& state() { return *impl; }

 private:
  BaseInflector& form(int which);

  std::unique_ptr<Impl> impl;
};

class VELRA_API IchidanInflector : public BaseInflector {
 public:
  IchidanInflector() : BaseInflector(InflectorType::Ichidan) {}
  ~IchidanInflector() override;
};

class VELRA_API GodanInflector : public BaseInflector {
 public:
  GodanInflector() : BaseInflector(InflectorType::Godan) {}
  ~GodanInflector() override;
};

class VELRA_API AdjectiveInflector : public BaseInflector {
 public:
  AdjectiveInflector() : BaseInflector(InflectorType::Adjective) {}
  ~AdjectiveInflector() override;
};

class VELRA_API AdverbInflector : public BaseInflector {
 public:
  AdverbInflector() : BaseInflector(InflectorType::Adverb) {}
  ~AdverbInflector() override;
};

class VELRA_API CopulaInflector : public BaseInflector {
 public:
  CopulaInflector() : BaseInflector(InflectorType::Copula) {}
  ~CopulaInflector() override;
};

// Picks the class of a bare verb: the irregular verbs and their compounds,
// the dictionary's parts of speech, -zuru verbs, spelling, and at last the
// ichidan module, then the godan one.
class VELRA_API AnyInflector {
 public:
  explicit AnyInflector(const std::string& plain) : plain_(plain) {}
  // An inflector bound to the plain form, or null when no verb class takes it.
  std::unique_ptr<BaseInflector> createInflector();

 private:
  std::string plain_;
};

}  // namespace Grammar
