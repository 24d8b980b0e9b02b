#pragma once

#include "com/comapplication.h"

#include <string>
#include <string_view>

// Microsoft Word driven through "Word.Application" by late binding. Plain C++ and
// Win32; the header needs no <windows.h>. COM must be initialised on the calling
// thread (ComApartment) and every call made from that thread.
namespace kvitor::com {

// One running Word, created for one print.
class WordApplication : public ApplicationObject {
public:
    // Creates "Word.Application" as a local server and turns its alerts off. Fails
    // with ComErrorKind::NotInstalled and a message naming Word when the program
    // identifier is not registered; a Word that was started and then failed is told
    // to quit before this returns, so nothing is left running.
    static ComResult<WordApplication> start();
    // As start(), over an application object the caller made; takes a reference of
    // its own.
    static ComResult<WordApplication> fromObject(IDispatch* application);

    // Documents.Open FileName:=path, ConfirmConversions:=False, ReadOnly:=True,
    // AddToRecentFiles:=False. path is a full path.
    ComStatus openDocument(std::wstring_view path);
    // Visible = visible.
    ComStatus setVisible(bool visible);
    // ActiveDocument.Tables(table).Cell(row, column).Range.Text = text, every object
    // looked up afresh. Line breaks become Word's paragraph marks (wordParagraphs).
    // A table or cell the document does not have (Word's error 5941) fails with
    // ComErrorKind::NoSuchCell.
    ComStatus setCellText(int table, int row, int column, std::wstring_view text);
    // ActiveDocument.Bookmarks.Exists(bookmark); when it does,
    // Bookmarks.Item(bookmark).Range.InlineShapes.AddPicture FileName:=imagePath,
    // LinkToFile:=False, SaveWithDocument:=True, then the new shape's Width and Height
    // in points. Gives false, having changed nothing, for a bookmark the document lacks.
    // The picture is embedded: the file may go once this returns.
    ComResult<bool> insertPicture(std::wstring_view bookmark, std::wstring_view imagePath,
                                  double widthPoints, double heightPoints);
    // PrintOut Background:=False: returns once Word has spooled the document.
    ComStatus printOut();
    // ActiveDocument.Close SaveChanges:=0 (wdDoNotSaveChanges).
    ComStatus closeDocument();
    // Quit SaveChanges:=0: ends Word without a question even if a document is left.
    ComStatus quit() override;

private:
    using ApplicationObject::ApplicationObject;
};

// The text as Word's Range.Text wants it: CR LF and a lone LF become CR, Word's
// paragraph mark; everything else, manual line breaks (character 11) included, stays.
std::wstring wordParagraphs(std::wstring_view text);

} // namespace kvitor::com
