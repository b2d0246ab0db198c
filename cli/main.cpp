// nfcinit: drives the library from the command line, one operation per
// subcommand, a whole session, or a script.
#include <iostream>

#include "trace/extcap.h"
#include "messages.h"
#include "subcommands.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

bool Is_Number(const std::string& word) {
  return word.size() > 1 && word[0] == '-' && word[1] >= '0' && word[1] <= '9';
}

// The words of the command line, read one by one.
class Command_Line {
 public:
  Command_Line(int argc, char** argv) : words_(argv + 1, argv + argc) {}

  bool Done() const { return next_ >= words_.size(); }
  const std::string& Next() { return words_[next_++]; }

  // The value of an option: after '=' in word, or the next word.
  std::string Value(const std::string& name, const std::string& word) {
    const std::size_t equals = word.find('=');
    if (equals != std::string::npos) return word.substr(equals + 1);
    if (Done()) throw Usage_Error(name + " needs a value; write " + name + " VALUE");
    return Next();
  }

 private:
  Words words_;
  std::size_t next_ = 0;
};

bool Is_Option(const std::string& word) {
  return word.size() > 1 && word[0] == '-' && !Is_Number(word);
}

// Applies one option of the command line; false for one it does not know.
bool Apply_Option(const std::string& word, Command_Line* line, Host_Options* options, bool* help,
                  bool* version) {
  const std::string name = word.substr(0, word.find('='));
  const bool has_value = name.size() != word.size();
  const bool is_flag = name == "--trace" || name == "--keep-going" || name == "-k" ||
                       name == "--help" || name == "-h" || name == "--version" || name == "--json";
  if (is_flag && has_value) throw Usage_Error(name + " takes no value; write just " + name);
  if (name == "--trace") {
    options->trace = true;
  } else if (name == "--keep-going" || name == "-k") {
    options->keep_going = true;
  } else if (name == "--json") {
    options->json = true;
  } else if (name == "--help" || name == "-h") {
    *help = true;
  } else if (name == "--version") {
    *version = true;
  } else if (name == "--handle") {
    options->handle = Parse_Handle(line->Value(name, word));
  } else if (name == "--dll") {
    if (!Loads_Dll())
      throw Usage_Error(
          "--dll: this nfcinit has the library and the simulated module built in; --dll is for "
          "nfcinit.exe on Windows");
    options->dll_path = line->Value(name, word);
    if (options->dll_path.empty()) throw Usage_Error("--dll needs the path of nfcinit.dll");
  } else {
    return false;
  }
  return true;
}

// Options may stand anywhere; what is left are the subcommand's words.
// decode's own --command and --reply, run's --from-trace and --timing,
// trace stats' --gap, trace follow's --new and check's --32-bit and
// --64-bit stay among the words.
Words Take_Options(int argc, char** argv, Host_Options* options, bool* help, bool* version) {
  Command_Line line(argc, argv);
  Words words;
  bool options_ended = false;
  while (!line.Done()) {
    const std::string word = line.Next();
    if (options_ended || !Is_Option(word) || word == "--command" || word == "--reply" ||
        word == "--from-trace" || word == "--gap" || word.compare(0, 6, "--gap=") == 0 ||
        word == "--timing" || word.compare(0, 9, "--timing=") == 0 || word == "--new" ||
        word == "--32-bit" || word == "--64-bit") {
      words.push_back(word);
    } else if (word == "--") {
      options_ended = true;
    } else if (!Apply_Option(word, &line, options, help, version)) {
      throw Usage_Error("unknown option " + Shown(word) + "; run nfcinit help for the options");
    }
  }
  return words;
}

int Run(int argc, char** argv) {
  try {
    Host_Options options;
    bool help = false;
    bool version = false;
    Words words = Take_Options(argc, argv, &options, &help, &version);
    // SUBCOMMAND --help is that subcommand's help.
    if (help) words = words.empty() ? Words{"help"} : Words{"help", words[0]};
    if (version && !help) words = {"version"};
    if (options.json && options.trace)
      throw Usage_Error("--json and --trace both write to standard output; give one of them");
    if (words.empty()) throw Usage_Error("no subcommand given; run nfcinit help for the list");
    if (options.keep_going && words[0] != "run")
      throw Usage_Error("--keep-going only applies to run");
    Host host(options);
    return Exit_Code(Run_Subcommand(host, words, false));
  } catch (const Usage_Error& error) {
    Print_Error(error.what());
    return Exit_Code(Outcome::kUsage);
  } catch (const Settings_Error& error) {
    Print_Error(error.what());
    return Exit_Code(Outcome::kUsage);
  } catch (const Write_Failure& error) {
    Print_Error(error.what());
    return Exit_Code(Outcome::kOutput);
  } catch (const Standard_Output_Failure&) {
    // Said below, once.
    return Exit_Code(Outcome::kOutput);
  } catch (const Setup_Error& error) {
    Print_Error(error.what());
    return Exit_Code(Outcome::kSetup);
  }
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
  // A DLL that fails to load is reported in one line, not in a dialog box.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
#endif
  Watch_Output();
  // Wireshark's calls, as an extcap capture interface.
  const Words arguments(argv + 1, argv + argc);
  if (Is_Extcap_Call(arguments)) return Extcap_Main(argc > 0 ? argv[0] : "nfcinit", arguments);
  const int code = Run(argc, argv);
  // Whoever reads the output would miss part of it: that is a failure too.
  if (Output_Failed()) {
    Print_Error(Output_Error());
    return Exit_Code(Outcome::kOutput);
  }
  return code;
}
