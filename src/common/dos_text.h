// dos_text.h - the items and lines of a DOS text file.
//
// The files the driver and the engine hand each other (the control file,
// the send list, the transfer log) are DOS text: items separated by
// blanks, tabs or CRs, lines ended by CR LF (a bare LF too), and a Ctrl-Z
// ends the file as its physical end does.
#pragma once

/// The byte that ends a DOS text file.
inline constexpr char kEndOfText = '\x1a';

/// True for a byte that separates items within a line: a blank, a tab or
/// a CR.
bool SeparatesItems(char c);

/// True for a byte that ends an item: an item separator, or the LF and
/// Ctrl-Z that end a line and the file. A name written as one item holds
/// none of them.
bool EndsItem(char c);
