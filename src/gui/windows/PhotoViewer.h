#pragma once

class Form1;

// What a click on the main window's result list does.
namespace PhotoViewer {

// With plant names in the list, opens the clicked plant's photos in a browser window
// of their own, one more window for every click; a list still being filled goes on.
// With families in the list (after a family search), lists the clicked family's
// plants instead. No item selected: the clicked name is the empty text.
void resultListClicked(Form1* form);

} // namespace PhotoViewer
