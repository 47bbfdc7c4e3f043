// The user's manual runs: each page of docs/ shows the files of its example
// (docs/examples/<page>/), the commands that run it and what they print and
// write. This test runs every page's commands in a copy of its example and
// compares what the page shows with what the program gives, so the manual
// cannot drift from the program.
//
// Marked code blocks of a page:
//   ```file <path>     the block is the example's file <path>, byte for byte
//   ```console         a shell session: lines "$ command", each followed by
//                      what it prints; the commands are cd, export, cat
//                      [-v], echo $? and korvel-batch (with NAME=value
//                      words before it)
//   ```output <path>   the file <path> of the copy as the commands left it
// KORVEL_UPDATE_DOCS=1 rewrites the console outputs and the output blocks of
// the pages from what the program gives (the file blocks are the examples'
// sources and are only checked).
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/tmpdir.h"

namespace fs = std::filesystem;

namespace {

const char* const kPages[] = {"getting-started", "configuration", "tools",  "machine",     "apt-words",
                              "macros",          "iso-tapes",     "listings", "korvel-batch"};

struct Block {
  std::string info;                // info string after the fence
  size_t first = 0, last = 0;      // lines of the content, [first, last)
  std::vector<std::string> lines;  // the content
};

std::string join_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

std::string rstrip(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

std::vector<Block> blocks_of(const std::vector<std::string>& page) {
  std::vector<Block> out;
  for (size_t i = 0; i < page.size(); i++) {
    if (page[i].rfind("```", 0) != 0) continue;
    Block b;
    b.info = rstrip(page[i].substr(3));
    b.first = i + 1;
    size_t j = b.first;
    while (j < page.size() && rstrip(page[j]) != "```") j++;
    b.last = j;
    b.lines.assign(page.begin() + (long)b.first, page.begin() + (long)j);
    out.push_back(b);
    i = j;
  }
  return out;
}

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> out;
  std::string w;
  bool in = false;
  char quote = 0;
  for (char c : line) {
    if (quote) {
      if (c == quote) quote = 0;
      else w += c;
    } else if (c == '\'' || c == '"') {
      quote = c;
      in = true;
    } else if (c == ' ' || c == '\t') {
      if (in) out.push_back(w);
      w.clear();
      in = false;
    } else {
      w += c;
      in = true;
    }
  }
  if (in) out.push_back(w);
  return out;
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += to.size()) s.replace(at, from.size(), to);
}

// cat -v: control characters as ^X, bytes of 128 and above as M-.
std::string visible(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c >= 128) {
      out += "M-";
      c -= 128;
    }
    if (c == '\n' || c == '\t' || (c >= 32 && c < 127)) out += (char)c;
    else if (c == 127) out += "^?";
    else out += '^', out += (char)(c + 64);
  }
  return out;
}

struct Run {
  int code = -1;
  std::string out;
};

// korvel-batch in dir with exactly the environment given.
Run run_batch(const std::string& dir, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env) {
  Run r;
  int p[2];
  if (pipe(p) != 0) return r;
  std::string exe = KORVEL_BUILD_DIR "/app/korvel-batch";
  std::vector<std::string> envs;
  for (const auto& [k, v] : env) envs.push_back(k + "=" + v);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(p[1], 1);
    dup2(p[1], 2);
    close(p[0]);
    close(p[1]);
    if (chdir(dir.c_str()) != 0) _exit(127);
    std::vector<char*> argv{exe.data()};
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : envs) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(exe.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  close(p[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(p[0], buf, sizeof buf)) > 0) r.out.append(buf, (size_t)n);
  close(p[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
  return r;
}

// One page run in its copy: the checks it makes, and the page as the program
// would have it (for the update switch).
class PageRun {
 public:
  PageRun(const std::string& name, const std::string& tmp) : name_(name) {
    example_ = std::string(KORVEL_SOURCE_DIR) + "/docs/examples/" + name;
    root_ = tmp + "/env/" + name;
    tmpdir_ = tmp + "/tmpdir";
    fs::create_directories(tmpdir_);
    fs::create_directories(root_);
    fs::copy(example_, root_, fs::copy_options::recursive);
    cwd_ = root_;
    vars_["PATH"] = "/usr/bin:/bin";
    vars_["TMPDIR"] = tmpdir_;
    uid_ = std::to_string(getuid());
    if (passwd* pw = getpwuid(getuid())) user_ = pw->pw_name;
  }

  std::vector<std::string> failures;  // one text per mismatch
  std::vector<std::string> fixable;   // mismatches that the update switch mends
  std::vector<std::string> page;      // the page, outputs as the program gives them
  int commands = 0;                   // korvel-batch runs
  int compared = 0;                   // outputs compared

  void run(const std::vector<std::string>& source) {
    page = source;
    std::vector<Block> blocks = blocks_of(source);
    // Replacements are made from the end so that line numbers stay valid.
    std::vector<std::pair<Block, std::vector<std::string>>> edits;
    for (const Block& b : blocks) {
      std::vector<std::string> info = words_of(b.info);
      if (info.empty()) continue;
      if (info[0] == "file" && info.size() == 2) {
        std::string path = example_ + "/" + info[1];
        if (!fs::exists(path)) failures.push_back("no file " + path + " for the block at line " + line_no(b));
        else if (test_read_file(path) != join_lines(b.lines))
          failures.push_back("the block at line " + line_no(b) + " differs from " + path + ":\n" + test_read_file(path));
      } else if (info[0] == "console") {
        edits.push_back({b, console(b)});
      } else if (info[0] == "output" && info.size() == 2) {
        std::string path = expand(info[1]);
        if (path[0] != '/') path = cwd_ + "/" + path;
        std::vector<std::string> got = test_lines(fs::exists(path) ? test_read_file(path) : "");
        if (!fs::exists(path)) failures.push_back("no file " + info[1] + " for the block at line " + line_no(b));
        compare(b, b.lines, got, info[1]);
        edits.push_back({b, got});
      }
    }
    for (auto e = edits.rbegin(); e != edits.rend(); ++e) {
      page.erase(page.begin() + (long)e->first.first, page.begin() + (long)e->first.last);
      page.insert(page.begin() + (long)e->first.first, e->second.begin(), e->second.end());
    }
  }

 private:
  std::string name_, example_, root_, tmpdir_, cwd_, uid_, user_;
  std::map<std::string, std::string> vars_;
  int last_code_ = 0;

  static std::string line_no(const Block& b) { return std::to_string(b.first + 1); }

  std::string expand(const std::string& word) const {
    std::string w = word;
    std::map<std::string, std::string> all = vars_;
    all["PWD"] = cwd_;
    all["UID"] = uid_;
    all["USER"] = user_;
    all["?"] = std::to_string(last_code_);
    // Longest names first, so that $TMPDIR is not read as $TMP followed by DIR.
    std::vector<std::string> names;
    for (const auto& [k, v] : all) names.push_back(k);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    for (const std::string& k : names) replace_all(w, "$" + k, all[k]);
    return w;
  }

  // What the program prints, with this run's directories shown as the page
  // names them: $TMX for the environment, $TMPDIR, $UID and $USER below it.
  std::string shown(std::string text) const {
    replace_all(text, root_, "$TMX");
    std::string key = tmpdir_ + "/";
    for (size_t at = 0; (at = text.find(key, at)) != std::string::npos;) {
      size_t seg = at + key.size();
      size_t end = text.find_first_of("/\\ \n:", seg);
      if (end == std::string::npos) end = text.size();
      std::string part = text.substr(seg, end - seg);
      if (!user_.empty()) replace_all(part, user_, "$USER");
      for (size_t d = 0; (d = part.find(uid_, d)) != std::string::npos;) {
        bool left = d == 0 || !std::isdigit((unsigned char)part[d - 1]);
        bool right = d + uid_.size() >= part.size() || !std::isdigit((unsigned char)part[d + uid_.size()]);
        if (left && right) {
          part.replace(d, uid_.size(), "$UID");
          d += 4;
        } else {
          d++;
        }
      }
      text.replace(at, end - at, "$TMPDIR/" + part);
      at += 8 + part.size();
    }
    replace_all(text, tmpdir_, "$TMPDIR");
    return text;
  }

  void compare(const Block& b, const std::vector<std::string>& want, const std::vector<std::string>& got,
               const std::string& what) {
    compared++;
    bool same = want.size() == got.size();
    for (size_t i = 0; same && i < want.size(); i++) same = rstrip(want[i]) == rstrip(got[i]);
    if (!same)
      fixable.push_back("at line " + line_no(b) + ", " + what + ": the page shows\n" + join_lines(want) +
                        "the program gives\n" + join_lines(got));
  }

  // A listing asked for where the program no longer puts it: where it went.
  std::string where_is(const std::string& path) const {
    std::string base = fs::path(path).filename().string();
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(tmpdir_, ec); it != fs::recursive_directory_iterator(); ++it)
      if (it->path().filename() == base) return it->path().string();
    return "";
  }
  std::string rewritten_;  // the command as it should read, when its path moved

  // Runs one console block; returns its lines with the outputs the commands gave.
  std::vector<std::string> console(const Block& b) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < b.lines.size()) {
      const std::string& line = b.lines[i];
      if (line.rfind("$ ", 0) != 0) {
        failures.push_back("at line " + std::to_string(b.first + i + 1) + ": output without a command: " + line);
        out.push_back(line);
        i++;
        continue;
      }
      out.push_back(line);
      rewritten_.clear();
      size_t j = i + 1;
      while (j < b.lines.size() && b.lines[j].rfind("$ ", 0) != 0) j++;
      std::vector<std::string> want(b.lines.begin() + (long)i + 1, b.lines.begin() + (long)j);
      bool has_output = true;
      std::string got = command(line.substr(2), b.first + i + 1, &has_output);
      if (!rewritten_.empty()) out.back() = "$ " + rewritten_;
      std::vector<std::string> got_lines = test_lines(got);
      // Empty lines at the end of what a command prints do not show between
      // commands; an output block keeps them.
      while (!got_lines.empty() && rstrip(got_lines.back()).empty()) got_lines.pop_back();
      while (!want.empty() && rstrip(want.back()).empty()) want.pop_back();
      if (has_output) {
        Block at = b;
        at.first = b.first + i;  // line_no adds the 1 of line numbering
        compare(at, want, got_lines, line);
        out.insert(out.end(), got_lines.begin(), got_lines.end());
      } else {
        out.insert(out.end(), want.begin(), want.end());
        if (!want.empty())
          failures.push_back("at line " + std::to_string(b.first + i + 1) + ": " + line + " prints nothing");
      }
      i = j;
    }
    return out;
  }

  std::string command(const std::string& text, size_t at, bool* has_output) {
    std::vector<std::string> w = words_of(text);
    std::string where = "at line " + std::to_string(at) + ": ";
    if (w.empty()) return "";
    if (w[0] == "cd" && w.size() == 2) {
      *has_output = false;
      if (w[1] == "docs/examples/" + name_) cwd_ = root_;
      else if (fs::is_directory(cwd_ + "/" + w[1])) cwd_ = fs::canonical(cwd_ + "/" + w[1]).string();
      else failures.push_back(where + "no directory " + w[1]);
      return "";
    }
    if (w[0] == "export") {
      *has_output = false;
      for (size_t k = 1; k < w.size(); k++) {
        size_t eq = w[k].find('=');
        if (eq == std::string::npos) failures.push_back(where + "export of " + w[k]);
        else vars_[w[k].substr(0, eq)] = expand(w[k].substr(eq + 1));
      }
      return "";
    }
    if (w[0] == "echo") {
      std::string s;
      for (size_t k = 1; k < w.size(); k++) s += (k > 1 ? " " : "") + expand(w[k]);
      return s + "\n";
    }
    if (w[0] == "cat") {
      bool v = w.size() == 3 && w[1] == "-v";
      if (w.size() != (v ? 3u : 2u)) {
        failures.push_back(where + "cat takes one file");
        return "";
      }
      std::string path = expand(w.back());
      if (path[0] != '/') path = cwd_ + "/" + path;
      if (!fs::exists(path)) {
        std::string moved = where_is(path);
        if (moved.empty()) {
          failures.push_back(where + "no file " + w.back());
        } else {
          // The page names the listing where the program put it.
          fixable.push_back(where + "no file " + w.back() + " (the program wrote " + shown(moved) + ")\n");
          rewritten_ = text;
          replace_all(rewritten_, w.back(), shown(moved));
          path = moved;
        }
      }
      std::string s = test_read_file(path);
      return v ? visible(s) : s;
    }
    // NAME=value words, then korvel-batch and its words.
    std::map<std::string, std::string> env = vars_;
    size_t k = 0;
    for (; k < w.size() && w[k].find('=') != std::string::npos && w[k] != "korvel-batch"; k++) {
      size_t eq = w[k].find('=');
      env[w[k].substr(0, eq)] = expand(w[k].substr(eq + 1));
    }
    if (k == w.size() || w[k] != "korvel-batch") {
      *has_output = false;
      failures.push_back(where + "not a command of the manual: " + text);
      return "";
    }
    std::vector<std::string> args;
    for (size_t a = k + 1; a < w.size(); a++) args.push_back(expand(w[a]));
    commands++;
    Run r = run_batch(cwd_, args, env);
    last_code_ = r.code;
    return shown(r.out);
  }
};

class DocsTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DocsTest, PageShowsWhatTheProgramDoes) {
  std::string name = GetParam();
  std::string page_path = std::string(KORVEL_SOURCE_DIR) + "/docs/" + name + ".md";
  ASSERT_TRUE(fs::exists(page_path)) << page_path;
  ASSERT_TRUE(fs::is_directory(std::string(KORVEL_SOURCE_DIR) + "/docs/examples/" + name)) << name;
  TestTmpDir tmp;
  std::string source = test_read_file(page_path);
  PageRun run(name, tmp.path);
  run.run(test_lines(source));
  // Every page has a worked example: it runs the program and shows what it gives.
  EXPECT_GT(run.commands, 0) << page_path << " runs no korvel-batch";
  EXPECT_GT(run.compared, 0) << page_path << " shows no output";
  const char* update = std::getenv("KORVEL_UPDATE_DOCS");
  if (update && std::string(update) == "1") {
    std::string text = join_lines(run.page);
    if (text != source) {
      std::string temp = page_path + ".tmp";
      ASSERT_TRUE(test_write_file(temp, text));
      ASSERT_EQ(std::rename(temp.c_str(), page_path.c_str()), 0);
    }
    // Only the file blocks and the commands themselves can still be wrong.
    for (const std::string& f : run.failures) ADD_FAILURE() << page_path << " " << f;
    return;
  }
  for (const std::string& f : run.failures) ADD_FAILURE() << page_path << " " << f;
  for (const std::string& f : run.fixable)
    ADD_FAILURE() << page_path << " " << f << "(KORVEL_UPDATE_DOCS=1 rewrites the page from what the program gives)";
}

INSTANTIATE_TEST_SUITE_P(Manual, DocsTest, ::testing::ValuesIn(kPages),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           std::string s = i.param;
                           for (char& c : s)
                             if (c == '-') c = '_';
                           return s;
                         });

// A page that no longer matches its example fails: a changed tape line, a
// changed console line, a file block that differs from the example's file.
TEST(DocsHarness, APageThatDriftedFails) {
  // While the pages are rewritten they may not match yet.
  const char* update = std::getenv("KORVEL_UPDATE_DOCS");
  if (update && std::string(update) == "1") GTEST_SKIP();
  std::string source = test_read_file(std::string(KORVEL_SOURCE_DIR) + "/docs/getting-started.md");
  const std::pair<const char*, const char*> drifts[] = {
      {"G1 X40. Y20. Z-1.\n", "G1 X41. Y20. Z-1.\n"},
      {"FIRST JOB\nEnd of processing", "FIRST JOBS\nEnd of processing"},
      {"WRITEF/'G90 G17'\n", "WRITEF/'G91 G17'\n"},
  };
  for (const auto& [from, to] : drifts) {
    std::string page = source;
    size_t at = page.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    page.replace(at, std::strlen(from), to);
    TestTmpDir tmp;
    PageRun run("getting-started", tmp.path);
    run.run(test_lines(page));
    EXPECT_EQ(run.failures.size() + run.fixable.size(), 1u) << to;
    // The update switch would put back what the program gives.
    if (!run.fixable.empty()) {
      EXPECT_EQ(join_lines(run.page), source) << to;
    }
  }
}

// The manual's index links every page, and the README links the manual.
TEST(DocsIndex, IndexAndReadmeLinkThePages) {
  std::string index = test_read_file(std::string(KORVEL_SOURCE_DIR) + "/docs/README.md");
  for (const char* p : kPages) EXPECT_NE(index.find(std::string("(") + p + ".md)"), std::string::npos) << p;
  std::string readme = test_read_file(std::string(KORVEL_SOURCE_DIR) + "/README.md");
  EXPECT_NE(readme.find("(docs/README.md)"), std::string::npos);
}

}  // namespace
