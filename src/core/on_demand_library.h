#pragma once

#include <QFunctionPointer>
#include <QLibrary>
#include <QString>

// A system library opened when one of its functions is first needed rather than when the
// program starts. Every library the program links is loaded and bound before main(): libcurl
// and libcups with the libraries they need in turn took a twelfth of the client's start, and
// the login screen needs neither. Where the platform's libraries are not opened by file name
// (ORVANE_LIBRARIES_ON_DEMAND unset: Windows), they are linked and the functions are the
// linked ones.
class OnDemandLibrary {
public:
    // The library as the loader finds it, by name and major version ("curl", 4: libcurl.so.4).
    OnDemandLibrary(const QString& name, int version);

    // The function `symbol`, with the type its header declares. Opens the library on the first
    // call. Throws FileSystemException when the library or the function is not there.
    template <typename Function>
    Function* function(const char* symbol) {
        return reinterpret_cast<Function*>(resolve(symbol));
    }

private:
    QFunctionPointer resolve(const char* symbol);

    QLibrary library_;
};

// The function `name` of `library`, typed as its header declares it.
#if defined(ORVANE_LIBRARIES_ON_DEMAND)
#define ORVANE_LIBRARY_FUNCTION(library, name) (library).function<decltype(name)>(#name)
#else
#define ORVANE_LIBRARY_FUNCTION(library, name) ((void)(library), &name)
#endif
