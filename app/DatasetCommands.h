// The Data menu's dataset commands and the ones that make or change datasets from the plot:
// Header, Delete, Duplicate, Template, the four arithmetic commands, Expression.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/Command.h"

namespace torven {

// The Expression dialog's question, with one line of what a formula may hold.
constexpr const char* EXPRESSION_PROMPT =
    "Enter the math expression:\n"
    "Y=2*X^2-1, Y=sin(X)*exp(-X/10), X=Y*Y; functions: sin cos tan asin acos atan exp ln log "
    "sqrt abs, pi";

// Data > Header: the active dataset's name and header; only the boxes the user changed.
struct HeaderCommand {
  struct Params {
    std::optional<std::string> name, header;
  };
  static std::optional<Params> Ask(CommandContext& context);
  static CommandOutcome Run(CommandContext& context, const Params& params);
};

// Data > Rename: the active dataset's new name, typed (so read as markup: x^2, \alpha).
struct RenameCommand : NeedsActiveDataset {
  using Params = std::string;
  static Question Ask(CommandContext& context);
  static Parsed<std::string> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, const std::string& name);
};

TORVEN_PLAIN_COMMAND(DeleteCommand);

TORVEN_PLAIN_COMMAND(DuplicateCommand);

// Math > Template: "x1, x2, dx"; a field left out takes the view's x range, dx a hundredth
// of it.
struct TemplateCommand {
  using Params = TypedValues<3>;
  static Question Ask(CommandContext& context);
  static Parsed<Params> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, const Params& params);
};

// Add, Subtract, Multiply, Divide (by the command's id): the active and the second dataset.
TORVEN_PLAIN_COMMAND(ArithmeticCommand);

// Math > Expression: a formula applied to the active dataset's points.
struct ExpressionCommand {
  using Params = std::string;
  static Question Ask(CommandContext& context);
  static Parsed<std::string> Parse(std::string_view text);
  static CommandOutcome Run(CommandContext& context, const std::string& formula);
};

}  // namespace torven
