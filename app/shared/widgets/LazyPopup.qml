import QtQuick

// A popup built when it is first wanted: a closed sheet, menu or dialog then costs the page that
// holds it nothing when the page is built. `sourceComponent` is the popup; get() builds it once
// and returns it, open() opens it. Place it where the popup itself would stand: the popup's
// position is read against this item, which sits at its parent's origin and has no size.
Loader {
    active: false

    function get() {
        active = true;
        return item;
    }
    function open() {
        get().open();
    }
}
