/*
 * Opens a library by name and major version through QLibrary and resolves its symbols. A missing
 * library or symbol becomes a FileSystemException carrying the file name and the loader's error.
 */
#include "core/on_demand_library.h"

#include "core/local_failure.h"

OnDemandLibrary::OnDemandLibrary(const QString& name, int version) : library_(name, version) {}

QFunctionPointer OnDemandLibrary::resolve(const char* symbol) {
    // Opens the library first if it is not open yet.
    const QFunctionPointer function = library_.resolve(symbol);
    if (function == nullptr) {
        throw FileSystemException(QStringLiteral("تعذر تحميل مكتبة يحتاجها البرنامج."),
                                  library_.fileName(), library_.errorString());
    }
    return function;
}
