#pragma once

#include <string>
#include <string_view>

namespace pelora {

// The search-path example box: its caption and its 16 lines, each ended by a line feed.
inline constexpr const char* kSearchExampleCaption = " 検索パス例";
inline constexpr const char* kSearchExampleText =
    "・検索パスは、相対パスか絶対パスで指定します。\n"
    "・検索パス中の任意の位置にワイルドカード文字{*?}を使えます\n"
    "例:  *  は現フォルダの全てのファイルやフォルダを検索します\n"
    "例:  f* は現フォルダ内の文字\"f\"で始まる全てのファイルやフォルダを検索します\n"
    "例:  f*\\*.txt  "
    "は現フォルダ内の文字\"f\"で始まるサブフォルダ内の拡張子が\"."
    "txt\"である全てのファイルを検索します\n"
    "例:  c:\\win*\\*.bmp  "
    "は例えば\"C:\\Windows\"内の拡張子が.bmpである全てのファイルを検索します\n"
    "例:  .  は現フォルダの全内容を一覧表示します(サブフォルダは非検索)\n"
    "例:  ..  は親フォルダに移動して、その内容を一覧表示します(サブフォルダは非検索)\n"
    "例:  ..\\f*  は親フォルダ内の文字\"f\"で始まるファイルやフォルダを検索します\n"
    "※末尾に文字>を指定すると[サブフォルダも検索]"
    "チェックの設定に関わらずサブフォルダも検索されます。\n"
    "    例: c:\\win*\\*.bmp>\n"
    "※末尾に文字<を指定すると[サブフォルダも検索]"
    "チェックの設定に関わらずサブフォルダは検索しません。\n"
    "    例: c:\\win*\\*.bmp<\n"
    "※文字\"/\"は文字\"*\\\"に置換えて処理します。即ち次の２つの入力は同等です。\n"
    "    c:\\p/m/t/dot \n"
    "    c:\\p*\\m*\\t*\\*dot \n";

// What the typed text of the search path box asks for.
struct SearchRequest {
  enum class Kind {
    kListCurrent,  // "." : list the current folder
    kListParent,   // ".." : list the parent of the current folder
    kSearch,       // search `pattern`, with subfolders when `subfolders`
  };
  Kind kind = Kind::kSearch;
  std::string pattern;
  bool subfolders = false;
};

// Reads the typed text: "." and ".." exactly list a folder; otherwise every "/" becomes
// "*\", and a last character "<" (no subfolders) or ">" (subfolders) overrides
// `subfolder_button` and is removed. "a//b<>" gives the pattern "a*\*\b<" with subfolders.
SearchRequest ReadSearchText(std::string_view text, bool subfolder_button);

}  // namespace pelora
