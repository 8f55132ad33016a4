/*
 * Builds two texts from the command line's own tables: the manual page in roff and the bash
 * completion script. ManPage and BashCompletion each walk cli::Commands(), so a command or option
 * added there appears in both without a change here. Words from the tables pass through Roff
 * before they enter the page, while the script takes names as they are, so these must hold nothing
 * the shell would read as syntax. Both functions return the whole text and write no file.
 */
#include "discsplit/cli/docs.h"

#include <algorithm>
#include <map>
#include <vector>

#include "cli_text.h"
#include "discsplit/planning/medium.h"
#include "discsplit/version.h"
#include "options.h"
#include "usage.h"

namespace discsplit {
namespace {

using cli::CommandSpec;
using cli::Completion;
using cli::OptionSpec;

// `text` as roff reads it as plain text: backslashes and minus signs escaped, a line break a
// blank, and nothing at a line's start that roff would take for a request.
std::string Roff(std::string_view text) {
  std::string out;
  bool lineStart = true;
  for (const char c : text) {
    // Every line break becomes a blank, so only the first character can stand at a line's start:
    // ".nf" comes out as "\&.nf", \& being a mark without width.
    if (lineStart && (c == '.' || c == '\'')) out += "\\&";
    lineStart = false;
    switch (c) {
      case '\\': out += "\\e"; break;
      // A bare '-' may be set as a hyphen, which cannot be copied into a shell as a minus.
      case '-': out += "\\-"; break;
      case '\n': out += ' '; break;
      default: out += c;
    }
  }
  return out;
}

// A help text as a paragraph of the manual: the help's words, ended with a full stop. Its first
// word stays as it is: often a name ("tsv", "largest-first") that takes no capital.
std::string Paragraph(const std::string& help) {
  std::string text = Roff(help);
  if (!text.empty() && text.back() != '.') text += '.';
  return text;
}

void SynopsisOf(const CommandSpec& command, std::string& out) {
  out += ".B discsplit\\-cli " + Roff(command.name) + "\n";
  for (const cli::OperandSpec& operand : command.operands) out += ".I " + Roff(operand.name) + "\n";
  for (const OptionSpec& option : command.options) {
    const std::string name = Roff(option.name);
    const std::string value = Roff(option.value);
    // The option the command cannot do without stands bare, the others in brackets. .RB and .IR
    // join their arguments without blanks, and the line break gives the one between name and
    // value: "--disc" with "N" reads [--disc N].
    if (option.name == command.required) {
      out += ".B " + name + "\n.I " + value + "\n";
    } else if (option.value.empty()) {
      out += ".RB [ " + name + " ]\n";
    } else {
      out += ".RB [ " + name + "\n.IR " + value + " ]\n";
    }
  }
  out += ".br\n";
}

// An option as the commands that take it share it: one name, one value, one help.
struct SharedOption {
  const OptionSpec* option;
  std::vector<std::string_view> commands;
};

std::vector<SharedOption> OptionsOfAllCommands() {
  std::vector<SharedOption> shared;
  for (const CommandSpec& command : cli::Commands()) {
    for (const OptionSpec& option : command.options) {
      const auto same = std::find_if(shared.begin(), shared.end(), [&](const SharedOption& known) {
        // All three must agree: an option of the same name but another help text gets an entry of
        // its own in the manual.
        return known.option->name == option.name && known.option->value == option.value &&
               known.option->help == option.help;
      });
      if (same != shared.end()) {
        same->commands.push_back(command.name);
      } else {
        shared.push_back({&option, {command.name}});
      }
    }
  }
  // Stable, so entries of one name stay in the order of the commands.
  std::stable_sort(shared.begin(), shared.end(), [](const SharedOption& a, const SharedOption& b) {
    return a.option->name < b.option->name;
  });
  return shared;
}

// The words a shell may offer for `completion`, as the lines of a case branch.
std::string CompletionAction(Completion completion) {
  const auto words = [](const auto& names) {
    // Names "tsv" and "json" give compgen -W 'tsv json'. compgen splits the list at blanks and the
    // quotes are the shell's, so a name may hold neither a blank nor a single quote.
    std::string list;
    for (const auto& name : names) list += (list.empty() ? "" : " ") + std::string(name);
    return "COMPREPLY=($(compgen -W '" + list + "' -- \"$cur\"))";
  };
  switch (completion) {
    // _filedir offers folders as well as files, so File and FileOrFolder share it.
    case Completion::File: return "_filedir";
    case Completion::Folder: return "_filedir -d";
    case Completion::FileOrFolder: return "_filedir";
    case Completion::Media: return words(MediumNames());
    case Completion::Strategies: {
      std::vector<std::string_view> names;
      for (const cli::StrategyName& strategy : cli::StrategyNames()) names.push_back(strategy.name);
      return words(names);
    }
    case Completion::Formats: return words(cli::FormatNames());
    case Completion::None: break;
  }
  // The shell's command that does nothing: an option's branch puts "; return" behind it, which
  // with no command before it would be a syntax error.
  return ":";
}

}  // namespace

std::string ManPage() {
  std::string out;
  out += ".\\\" Made from discsplit-cli's own tables of commands and options; edit those.\n";
  // The date is left empty, so the page does not change from day to day.
  out += ".TH DISCSPLIT\\-CLI 1 \"\" \"discsplit " + Roff(Version) + "\" \"User Commands\"\n";
  out += ".SH NAME\n";
  out += "discsplit\\-cli \\- plan how to split a folder over optical discs, on the command line\n";
  out += ".SH SYNOPSIS\n";
  for (const CommandSpec& command : cli::Commands()) SynopsisOf(command, out);
  out += ".B discsplit\\-cli\n.RI [ COMMAND ]\n.B \\-\\-help\n.br\n";
  out += ".B discsplit\\-cli \\-\\-version\n";
  out += ".SH DESCRIPTION\n";
  out += ".B discsplit\\-cli\n";
  out += "does what the\n.BR discsplit (1)\n";
  out += "window does, and more, without a window: it lists the entries directly inside a folder "
         "with the room each takes on a disc, assigns each entry whole to a numbered disc, and "
         "saves a script that makes one folder a disc and moves every entry into the folder of "
         "its disc; it writes a catalogue of every file's disc, the discs' images or path lists "
         "for a burner, and checks a burned disc against the catalogue.\n";
  out += "The folder itself is never changed.\n";
  out += ".SH COMMANDS\n";
  for (const CommandSpec& command : cli::Commands()) {
    out += ".TP\n.B " + Roff(command.name) + "\n" + Paragraph(cli::CommandHelp(command)) + "\n";
  }
  out += ".SH OPTIONS\n";
  for (const SharedOption& shared : OptionsOfAllCommands()) {
    const OptionSpec& option = *shared.option;
    out += ".TP\n";
    if (option.value.empty()) {
      out += ".B " + Roff(option.name) + "\n";
    } else {
      // .BI joins its arguments too, so the blank before the value sits inside the quotes.
      out += ".BI " + Roff(option.name) + " \" " + Roff(option.value) + "\"\n";
    }
    out += ".RB (";
    // Roman and bold take turns, so each separator must be one argument: for list and plan the
    // line is .RB ( list ", " plan ), read as (list, plan) with the names bold.
    for (size_t i = 0; i < shared.commands.size(); ++i) {
      out += (i == 0 ? " " : " \", \" ") + Roff(shared.commands[i]);
    }
    out += " )\n";
    // In the chosen language, while the headings and the description are fixed English: a page in
    // one language needs English chosen.
    out += Paragraph(cli::Text(option.help)) + "\n";
  }
  out += ".TP\n.BR \\-h \", \" \\-\\-help\n";
  out += "The usage of the program, or of the command given before it.\n";
  out += ".TP\n.B \\-\\-version\nThe version and the licence.\n";
  out += ".SH EXIT STATUS\n";
  out += Roff(cli::Text("退出状态：0 完成（警告写到标准错误），1 失败，2 用法错误，130/143 被 Ctrl-C 或 SIGTERM 中断。")) + "\n";
  out += ".SH ENVIRONMENT\n";
  out += "Texts are in Simplified Chinese, and in English when\n.B DISCSPLIT_LANG\nis\n.BR en ,\n"
         "or when\n.B LANGUAGE\nor the messages locale\n.RB ( LC_ALL ,\n.BR LC_MESSAGES ,\n"
         ".BR LANG )\nstarts with\n.BR en .\n";
  out += "Scripts, \\-\\-tsv, \\-\\-json and the catalogue's TSV and JSON are the same in both.\n";
  out += ".SH EXAMPLES\n.nf\n";
  out += "discsplit\\-cli plan ~/Media \\-\\-script plan.sh\nsh plan.sh\n";
  out += "discsplit\\-cli plan ~/Photos \\-\\-medium bd25 \\-\\-pack fewest \\-\\-split\\-oversize\n";
  out += "discsplit\\-cli catalog ~/Photos \\-\\-medium bd25 \\-\\-out photos.html\n";
  out += "discsplit\\-cli find photos.tsv '2019*.jpg'\n";
  out += ".fi\n";
  out += ".SH SEE ALSO\n.BR discsplit (1),\n.BR xorriso (1)\n";
  return out;
}

std::string BashCompletion() {
  std::string commands;
  for (const CommandSpec& command : cli::Commands()) {
    commands += (commands.empty() ? "" : " ") + std::string(command.name);
  }
  // The raw literal ends at the first closing bracket followed by a double quote, so the script's
  // text must not hold that pair.
  std::string out = R"(# bash completion for discsplit-cli, made from the program's own tables of commands and
# options when it was built.
_discsplit_cli() {
  local cur prev words cword split
  _init_completion -s || return
  local command="" at i
  for ((i = 1; i < cword; i++)); do
    if [[ ${words[i]} != -* ]]; then command=${words[i]}; at=$i; break; fi
  done
  if [[ -z $command ]]; then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
    else
      COMPREPLY=($(compgen -W ')" + commands + R"(' -- "$cur"))
    fi
    return
  fi
  local options="" valued=""
  case $command in
)";
  for (const CommandSpec& command : cli::Commands()) {
    std::string options;
    std::string valued;
    for (const OptionSpec& option : command.options) {
      options += std::string(option.name) + " ";
      // The blank after each name lets the script look for a whole word: "--out" is not found in
      // "--output ".
      if (!option.value.empty()) valued += std::string(option.name) + " ";
    }
    out += "    " + std::string(command.name) + ") options='" + options + "--help'; valued='" +
           valued + "' ;;\n";
  }
  out += R"(  esac
  # The value of an option that takes one.
  case $command:$prev in
)";
  // Keyed by command and option together, as one option name can complete differently in two
  // commands. The return keeps a value from being completed as an option or operand.
  for (const CommandSpec& command : cli::Commands()) {
    for (const OptionSpec& option : command.options) {
      if (option.value.empty()) continue;
      out += "    " + std::string(command.name) + ":" + std::string(option.name) + ") " +
             CompletionAction(option.completion) + "; return ;;\n";
    }
  }
  // `valued` keeps values out of the count: in "verify --disc 2 a.tsv" and then a new word, --disc
  // skips the 2, a.tsv makes `operand` 1, and the branch is verify:1.
  out += R"(  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  # Which operand this word is: the words after the command that are neither options nor their
  # values.
  local operand=0
  for ((i = at + 1; i < cword; i++)); do
    if [[ ${words[i]} == -* ]]; then
      [[ " $valued " == *" ${words[i]} "* ]] && ((i++))
    else
      ((operand++))
    fi
  done
  case $command:$operand in
)";
  for (const CommandSpec& command : cli::Commands()) {
    // Counted from 0, as `operand` is; a word past the last operand matches no branch and gets no
    // offers.
    for (size_t i = 0; i < command.operands.size(); ++i) {
      out += "    " + std::string(command.name) + ":" + std::to_string(i) + ") " +
             CompletionAction(command.operands[i].completion) + " ;;\n";
    }
  }
  out += R"(  esac
} &&
  complete -F _discsplit_cli discsplit-cli
)";
  return out;
}

}  // namespace discsplit
