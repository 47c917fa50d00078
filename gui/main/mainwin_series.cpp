// The main window's series commands: new, open, save, delete, import, export, replace and the
// series attributes.
#include "gui/main/mainwin.h"

// Each STUB says "not available" in the status bar until its issue replaces it.
void MAIN_WINDOW::NewSeries() { NotAvailable("NewSeries"); }  // STUB
void MAIN_WINDOW::NewSeriesInDir(const std::string&) { NotAvailable("NewSeriesInDir"); }  // STUB
void MAIN_WINDOW::OpenSeries() { NotAvailable("OpenSeries"); }  // STUB
void MAIN_WINDOW::OpenSeriesInDir(const std::string&) { NotAvailable("OpenSeriesInDir"); }  // STUB
void MAIN_WINDOW::SaveSeries() { NotAvailable("SaveSeries"); }  // STUB
void MAIN_WINDOW::DeleteSeries() { NotAvailable("DeleteSeries"); }  // STUB
void MAIN_WINDOW::DeleteSeriesInDir(const std::string&) { NotAvailable("DeleteSeriesInDir"); }  // STUB
void MAIN_WINDOW::ImportSeries() { NotAvailable("ImportSeries"); }  // STUB
void MAIN_WINDOW::ImportSeriesFromDir(const std::string&) { NotAvailable("ImportSeriesFromDir"); }  // STUB
void MAIN_WINDOW::ExportSeries(int) { NotAvailable("ExportSeries"); }  // STUB
void MAIN_WINDOW::ExportSeriesToDir(int, const std::string&) { NotAvailable("ExportSeriesToDir"); }  // STUB
void MAIN_WINDOW::SeriesAttributes() { NotAvailable("SeriesAttributes"); }  // STUB
