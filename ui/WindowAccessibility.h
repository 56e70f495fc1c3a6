#pragma once
// What a screen reader is told of the window's frame: the main window is a window (a plain
// QWidget is announced as a filler), and a plain frame, such as the form's panels, is a group
// under a name of its own (without one, each panel took the title of the group box around it,
// and two panels shared one name).

// Installs these roles, once.
void InstallWindowAccessibility();
