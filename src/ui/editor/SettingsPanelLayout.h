#pragma once

class SettingsPanel;

// Where the settings card puts its rows: one column on a compact card, two or three side by side
// on a large one, every length scaled with the card's font. Kept apart from the card itself, which
// only builds its rows and reports their changes.
class SettingsPanelLayout
{
public:
    // Lengths of the card at scale 1; every one is scaled and rounded the same way.
    struct Lengths
    {
        int padding, rowHeight, headerHeight, titleHeight, footerHeight, rowGap, headerGap, sectionGap;
        int toggleWidth, letterWidth, digitWidth, minComboWidth, labelGap;
    };

    static Lengths lengthsAt(float k);
    // The fonts and lengths grow with the scale only in the wide layout of a large card.
    static float lengthScale(float scale, bool large);

    // Places every child of the card for a width, scale and layout when apply is set; returns the
    // height the card needs.
    static int layOut(SettingsPanel& panel, int width, float scale, bool large, bool apply);
};
