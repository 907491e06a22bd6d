// LocalizationInitializer: settles the language when its scene starts and
// serves the language buttons (one setter per language of the menu). It must
// sit in a scene that runs before the first text look-up of the run (the
// start-up scene): at creation it sets up the packed-asset reader.
//
// At start the stored language is honoured: the name of one of the game's
// languages (languages.h) loads that language; another stored text changes
// nothing; with none stored the device's language is used when it is one of
// them, else English.
#pragma once

#include <string>

#include "platform/scene/component.h"

class LocalizationInitializer : public engine::Component {
public:
    void SetEnglish();
    void SetPortuguese();
    void SetSpanish();
    void SetRussian();
    // Any of the game's languages by its name (a menu button of a language
    // without a setter of its own); another name changes nothing.
    void SetLanguage(std::string name);

    template <class V> void describe(V& v) {
        v.action("SetEnglish", &LocalizationInitializer::SetEnglish);
        v.action("SetPortuguese", &LocalizationInitializer::SetPortuguese);
        v.action("SetSpanish", &LocalizationInitializer::SetSpanish);
        v.action("SetRussian", &LocalizationInitializer::SetRussian);
        v.action("SetLanguage", &LocalizationInitializer::SetLanguage);
    }

protected:
    void OnCreate() override;
    void OnStart() override;
};
