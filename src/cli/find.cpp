// pelora-cli find: the search dialog's search without its window.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/args.h"
#include "cli/commands.h"
#include "platform/fs/path_ops.h"
#include "platform/fs/paths.h"
#include "search/search_filter.h"
#include "search/search_run.h"
#include "search/search_syntax.h"

namespace pelora::cli {

namespace {

// The settings read from the command line: the one search text, the dialog's conditions, and the
// display choices for the result table.
struct FindOptions {
  std::string text;
  SearchConditions conditions;
  bool aloneFolders = true;
  ViewOrder order = ViewOrder::kName;
  // When set, each result prints as its table row text instead of its bare path.
  bool rows = false;
};

// Returns the label unchanged once checked, so the conditions keep the text form; "--" is let
// through without being read.
std::string SizeLabel(const std::string& label) {
  if (label != "--" && !ReadSizeLabel(label)) {
    throw UsageError{"a size is a number with KB, MB or GB (\"1KB\", \"4MB\") or \"--\""};
  }
  return label;
}

std::string DateLabel(const std::string& label) {
  if (!ReadDateLabel(label)) throw UsageError{"a date is YYYY-MM-DD (\"" + label + "\")"};
  return label;
}

// The tag chosen here serves both the filter and the table's date column and row text.
uint8_t DateTypeOf(const std::string& name) {
  if (name == "created") return kDateCreation;
  if (name == "modified") return kDateLastWrite;
  if (name == "accessed") return kDateLastAccess;
  throw UsageError{"--date-type is created, modified or accessed"};
}

ViewOrder OrderOf(const std::string& name) {
  if (name == "name") return ViewOrder::kName;
  if (name == "attr") return ViewOrder::kAttribute;
  if (name == "ext") return ViewOrder::kExtension;
  if (name == "size") return ViewOrder::kSize;
  if (name == "date") return ViewOrder::kDate;
  throw UsageError{"--order is name, attr, ext, size or date"};
}

// The options start as the dialog's after its conditions are reset; --files and --folders
// alone narrow the kinds.
FindOptions ReadOptions(const Args& args) {
  FindOptions o;
  bool text_seen = false;
  // Gathered apart from the conditions so that the default kinds change only when one of the two
  // options is given.
  bool files = false;
  bool folders = false;
  for (ArgReader r(args); r.Next();) {
    const std::string& a = r.Word();
    SearchConditions& c = o.conditions;
    // The first non-option word is the search text; any second one is refused.
    if (!r.IsOption()) {
      if (text_seen) throw UsageError{"unexpected argument \"" + a + "\""};
      o.text = a;
      text_seen = true;
    } else if (a == "--files") {
      files = true;
    } else if (a == "--folders") {
      folders = true;
    } else if (a == "--no-subfolders") {
      c.subfolders = false;
    } else if (a == "--read-only") {
      c.readOnly = true;
    } else if (a == "--hidden") {
      c.hidden = true;
    } else if (a == "--system") {
      c.system = true;
    } else if (a == "--archive") {
      c.archive = true;
    } else if (a == "--min-size") {
      c.minSizeLabel = SizeLabel(r.Value());
    } else if (a == "--max-size") {
      c.maxSizeLabel = SizeLabel(r.Value());
    } else if (a == "--from") {
      // The flag and the label go together; a bad date throws before anything else is read.
      c.useDateFrom = true;
      c.dateFromLabel = DateLabel(r.Value());
    } else if (a == "--before") {
      c.useDateBefore = true;
      c.dateBeforeLabel = DateLabel(r.Value());
    } else if (a == "--date-type") {
      c.dateTypeTag = DateTypeOf(r.Value());
    } else if (a == "--no-alone-folders") {
      o.aloneFolders = false;
    } else if (a == "--order") {
      o.order = OrderOf(r.Value());
    } else if (a == "--rows") {
      o.rows = true;
    } else {
      throw UsageError{"unexpected argument \"" + a + "\""};
    }
  }
  // Only presence counts, so an empty word given as TEXT passes.
  if (!text_seen) throw UsageError{"find needs TEXT"};
  // --files alone gives files true and folders false; both options set both; neither leaves the
  // defaults untouched.
  if (files || folders) {
    o.conditions.files = files;
    o.conditions.folders = folders;
  }
  return o;
}

}  // namespace

int RunFind(const Args& args) {
  const FindOptions o = ReadOptions(args);
  SearchControls controls;
  controls.aloneFolders = o.aloneFolders;
  Results results;
  // The text decides whether this is a search or a listing of a folder.
  const SearchRequest request = ReadSearchText(o.text, o.conditions.subfolders);
  if (request.kind == SearchRequest::Kind::kSearch) {
    RunSearch(request.pattern, MakeSearchFilter(o.conditions, request.subfolders), controls,
              results);
  } else {
    const std::string current = GetCurrentDir();
    // The current directory itself, or for the other listing kind its parent, taken from the path.
    const std::string folder =
        request.kind == SearchRequest::Kind::kListCurrent ? current : ExtractFileDir(current);
    ListFolder(folder, 0x98, controls, results);
  }
  ResultTable table;
  // The table sorts the results and picks which of the three dates to use.
  table.Rebuild(results, o.order, o.conditions.dateTypeTag);
  for (size_t k = 0; k < table.RowCount(); ++k) {
    // A row without a path prints as empty rather than being skipped, so the count still matches
    // the printed lines.
    const std::string path = table.RowPath(static_cast<int64_t>(k)).value_or("");
    if (o.rows) {
      const std::string row = RowText(path, o.conditions.dateTypeTag).value_or("");
      std::printf("row: %s\n", OneLine(row).c_str());
    } else {
      std::printf("path: %s\n", OneLine(path).c_str());
    }
  }
  // The count always comes last, after every row.
  std::printf("count: %zu\n", table.RowCount());
  return kExitOk;
}

}  // namespace pelora::cli
