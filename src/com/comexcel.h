#pragma once

#include "com/comapplication.h"

#include <string>
#include <string_view>

// Microsoft Excel driven through "Excel.Application" by late binding. Plain C++ and
// Win32; the header needs no <windows.h>. COM must be initialised on the calling
// thread (ComApartment) and every call made from that thread.
namespace kvitor::com {

// One running Excel, created for one print.
class ExcelApplication : public ApplicationObject {
public:
    // Creates "Excel.Application" as a local server and sets DisplayAlerts to False.
    // Fails with ComErrorKind::NotInstalled and a message naming Excel when the
    // program identifier is not registered; an Excel that was started and then
    // failed is told to quit before this returns.
    static ComResult<ExcelApplication> start();
    // As start(), over an application object the caller made; takes a reference of
    // its own.
    static ComResult<ExcelApplication> fromObject(IDispatch* application);

    // Workbooks.Open(path), path a full path.
    ComStatus openWorkbook(std::wstring_view path);
    // Visible = visible.
    ComStatus setVisible(bool visible);
    // Worksheets(name).Activate.
    ComStatus activateWorksheet(std::wstring_view name);
    // Range(address).Value as text, converted as Basic converts a value to a string:
    // a text as it is, an empty cell empty, a number or a date in the user's regional
    // format. A cell holding an error value (#N/A ...) fails.
    ComResult<std::wstring> range(std::wstring_view address);
    // Range(address).Value = text, entered as if typed: a leading apostrophe makes
    // the rest a text entry.
    ComStatus setRange(std::wstring_view address, std::wstring_view text);
    // The workbook's name `name` (letters in either case; a name local to a sheet as
    // "Sheet!name" counts too) looked up in ActiveWorkbook.Names; when its RefersToRange
    // lies on the active sheet, ActiveSheet.Shapes.AddPicture(imagePath, msoFalse,
    // msoTrue, Left + inset, Top + inset, width, height) at that range, all in points.
    // Gives false, having changed nothing, for a name the workbook lacks, one that
    // refers to no range and one of another sheet. The picture is embedded: the file
    // may go once this returns.
    ComResult<bool> insertPicture(std::wstring_view name, std::wstring_view imagePath,
                                  double insetPoints, double widthPoints, double heightPoints);
    // ActiveSheet.PrintOut.
    ComStatus printOut();
    // ActiveWorkbook.Close SaveChanges:=False.
    ComStatus closeWorkbook();
    // Quit.
    ComStatus quit() override;

private:
    using ApplicationObject::ApplicationObject;
};

} // namespace kvitor::com
