#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace tarsin {

// The options of a picker field with their texts worked out once, anywhere (a worker may make
// them). Many fields may share one: every line of a bill offers the same items without a copy
// of its own.
template <class Item> struct SelectFieldOptions
{
    std::shared_ptr<const std::vector<Item>> items;
    std::vector<QString> labels;
    std::vector<QString> subtitles;
    std::vector<QString> search;
};

template <class Item>
std::shared_ptr<const SelectFieldOptions<Item>>
makeSelectFieldOptions(std::shared_ptr<const std::vector<Item>> items,
                       const std::function<QString(const Item &)> &itemLabel,
                       const std::function<QString(const Item &)> &itemSubtitle,
                       const std::function<QString(const Item &)> &itemSearchText)
{
    auto options = std::make_shared<SelectFieldOptions<Item>>();
    options->labels.reserve(items->size());
    options->subtitles.reserve(items->size());
    options->search.reserve(items->size());
    for (const Item &item : *items) {
        options->labels.push_back(itemLabel ? itemLabel(item) : QString());
        options->subtitles.push_back(itemSubtitle ? itemSubtitle(item) : QString());
        options->search.push_back(itemSearchText ? itemSearchText(item) : options->labels.back());
    }
    options->items = std::move(items);
    return options;
}

} // namespace tarsin
