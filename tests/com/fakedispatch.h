#pragma once

#include "com/dispatch.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A scriptable stand-in for an automation server such as Word or Excel. Every object
// answers every name; each call is written to the world's log as a line such as
//   call Word.Documents.Open(FileName:="C:\t.docx", ReadOnly:=True)
//   put Word.ActiveDocument.Tables.Item(1).Cell(2, 3).Range.Text = "x"
// A property get or a method call gives a new child object named by the call,
// unless the world's reply says otherwise.
namespace kvitor::testing {

// What a call gives instead of the default child object.
struct FakeReply {
    HRESULT hr = S_OK;
    com::Variant value; // the result of a get or call that succeeds
    // For hr == DISP_E_EXCEPTION: the exception the application raises.
    std::wstring description;
    HRESULT scode = S_OK;
    WORD wCode = 0;
    bool deferredFillIn = false; // the description arrives through pfnDeferredFillIn
};

struct FakeWorld {
    std::vector<std::wstring> log;
    // Asked with each log line; a reply overrides the default behaviour.
    std::function<std::optional<FakeReply>(const std::wstring& call)> respond;
    // Objects of this world still alive (referenced by someone).
    long alive = 0;
    std::vector<std::wstring> names; // DISPID n is names[n - 1]

    // The calls logged whose line starts with prefix.
    std::vector<std::wstring> callsStartingWith(std::wstring_view prefix) const;
};

// A new root object named `name`; the caller owns the one reference.
com::Dispatch makeFakeObject(FakeWorld& world, std::wstring name);

} // namespace kvitor::testing
