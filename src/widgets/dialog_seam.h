#pragma once

#include <functional>
#include <type_traits>
#include <utility>

class AppDialog;
class FormDialogBase;
template <typename Record>
class FormDialog;

// Where pages make their dialogs. A page test may put a stand-in in place of one kind of dialog
// (a dialog that answers as the test says, without a window); every other caller, the
// end-to-end roads among them, meets the real dialog.
namespace DialogSeam {

// What stands for a dialog of type `Dialog`: a form dialog offering the same record, or any
// dialog for one that only shows something (which has no record type to name).
template <typename Dialog, bool = std::is_base_of_v<FormDialogBase, Dialog>>
struct StandFor {
    using type = AppDialog;
};
template <typename Dialog>
struct StandFor<Dialog, true> {
    using type = FormDialog<typename Dialog::Result>;
};
template <typename Dialog>
using Stand = typename StandFor<Dialog>::type;

template <typename Dialog>
std::function<Stand<Dialog>*()>& standIn() {
    static std::function<Stand<Dialog>*()> maker;
    return maker;
}

// A new dialog of type `Dialog`, made from the constructor's arguments, or its stand-in.
template <typename Dialog, typename... Arguments>
Stand<Dialog>* make(Arguments&&... arguments) {
    if (const auto& maker = standIn<Dialog>()) {
        return maker();
    }
    return new Dialog(std::forward<Arguments>(arguments)...);
}

// Puts `maker`'s dialogs in place of every `Dialog` made while the returned guard lives.
template <typename Dialog>
class StandIn {
public:
    explicit StandIn(std::function<Stand<Dialog>*()> maker) { standIn<Dialog>() = std::move(maker); }
    ~StandIn() { standIn<Dialog>() = nullptr; }
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;
};

}  // namespace DialogSeam
