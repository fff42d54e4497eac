#pragma once

#include <QString>

// The recognition program of the bulk import on each platform. On Windows the client's own
// PowerShell script drives the system's recognition engines; elsewhere the helper program
// orvane-ocr, built with the client, reads the same input file and writes the same JSON-lines
// output with the tesseract library. ProductOcrRunner::platform() is built from these.
namespace ProductOcrAdapter {

// "ocr-products.ps1" and its text, written into each run's folder on Windows.
extern const QString scriptFileName;
QString scriptText();

// The helper on Linux: the environment variable ORVANE_OCR_PROGRAM when set (one program
// path, never split into arguments), else orvane-ocr beside the client's executable, else
// orvane-ocr on the search path.
QString helperProgram();

}  // namespace ProductOcrAdapter
