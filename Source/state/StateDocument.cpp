/*
 * Checks a saved-state text for well-formed UTF-8, then walks it token by token with a strict XML
 * tokenizer and fills a StateDocument with the root element's name and one entry for each
 * recognised PARAM child of the root. readStateText clears the document and hands the text to a
 * StateTextReader, whose read loop passes each token to take until the tokenizer reports a problem
 * or the end. A start tag resets the per-element state, its attributes fill that state, and the
 * close of a PARAM start tag commits an entry. Any problem comes back as a fixed message and stops
 * reading; nullptr means the whole text was accepted.
 */
#include "StateDocument.h"
#include "parameters/ParameterTable.h"
#include "Utf8.h"
#include "XmlTokenizer.h"

#include <array>
#include <cstring>
#include <string_view>

namespace halvora::SavedState
{

namespace
{
    // These limits size the fixed arrays below; openElement rejects depth 64 or more, so every
    // openNames index stays within 0 to 63.
    constexpr int maxDepth = 64;
    constexpr int maxAttributesPerElement = 64;
    constexpr int maxReferencesPerAttribute = 64;

    // A linear scan that returns the first exact match; an id unknown to the table, such as one
    // another version wrote, gives nothing.
    std::optional<size_t> findParameterIndex (std::string_view id) noexcept
    {
        for (size_t i = 0; i < parameterIDs.size(); ++i)
            if (id == parameterIDs[i])
                return i;

        return std::nullopt;
    }

    //==============================================================================
    /** The schema on top of the tokens: the root's name, the PARAM children's ids and
        values, and what well-formed XML asks of the document as a whole.
    */
    class StateTextReader
    {
    public:
        StateTextReader (const char* text, size_t length, StateDocument& documentToFill) noexcept
            : tokens (text, length, XmlTokenizer::Dialect::strict),
              document (documentToFill)
        {
        }

        const char* read()
        {
            XmlToken token;

            for (;;)
            {
                if (auto* problem = tokens.next (token))
                    return problem;

                // An empty text, or one holding only a declaration and comments, reaches the end
                // with no root and fails.
                if (token.kind == XmlToken::Kind::end)
                    return rootOpened ? nullptr : "no root element";

                if (auto* problem = take (token))
                    return problem;
            }
        }

    private:
        XmlTokenizer tokens;
        StateDocument& document;
        bool rootOpened = false;
        // The name of the open element at each depth. It is written at the close of its start tag
        // with index depth() - 1 and read at its end tag with index depth(), so the tokenizer's
        // depth must count the element at the first and no longer count it at the second.
        std::array<std::string_view, maxDepth> openNames {};
        // One flag per parameter row, so a second PARAM naming the same id is an error rather than
        // a silent overwrite.
        std::array<bool, parameterIDs.size()> named {};

        // The start tag being read.
        std::string_view elementName;
        bool isParameter = false;
        std::array<std::string_view, maxAttributesPerElement> attributeNames {};
        int attributes = 0;
        // Decoded id and value of the current start tag; openElement clears them so nothing
        // carries over from an earlier element.
        std::optional<std::string> id, value;

        const char* take (const XmlToken& token)
        {
            switch (token.kind)
            {
                case XmlToken::Kind::startTag: return openElement (token.name);
                case XmlToken::Kind::attribute: return takeAttribute (token);

                case XmlToken::Kind::tagEnd:
                    // The name is stored only once the start tag is complete; an empty-element tag
                    // opens no level, so nothing is stored and no end tag is awaited.
                    openNames[static_cast<size_t> (tokens.depth() - 1)] = elementName;
                    return isParameter ? takeParameter() : nullptr;

                case XmlToken::Kind::emptyTagEnd: return isParameter ? takeParameter() : nullptr;

                case XmlToken::Kind::endTag:
                    return token.name == openNames[static_cast<size_t> (tokens.depth())] ? nullptr
                                                                                         : "an end tag that does not match its start tag";

                case XmlToken::Kind::text:
                    if (tokens.depth() > 0)
                        return nullptr;

                    // Text outside the root: before it this reads as a missing root, after it as a
                    // second root.
                    return rootOpened ? "more than one root element, or text after it" : "no root element";

                default: return nullptr; // declaration, document type, comments, character data
            }
        }

        const char* openElement (std::string_view name)
        {
            const auto depth = tokens.depth();

            if (depth == 0 && rootOpened)
                return "more than one root element, or text after it";

            if (depth >= maxDepth)
                return "elements nested more than 64 deep";

            if (depth == 0)
            {
                rootOpened = true;
                document.rootName.assign (name);
            }

            elementName = name;
            // Only direct children of the root named PARAM count; a PARAM nested deeper is still
            // checked for well-formedness but gives no entry.
            isParameter = depth == 1 && name == "PARAM";
            attributes = 0;
            id.reset();
            value.reset();
            return nullptr;
        }

        const char* takeAttribute (const XmlToken& token)
        {
            // Duplicate names are rejected on every element, not just PARAM; the scan is quadratic
            // but bounded by 64 attributes.
            for (int i = 0; i < attributes; ++i)
                if (attributeNames[static_cast<size_t> (i)] == token.name)
                    return "an attribute given twice";

            // The count is checked before storing, so the write below never passes the end of
            // attributeNames.
            if (attributes == maxAttributesPerElement)
                return "more than 64 attributes on one element";

            attributeNames[static_cast<size_t> (attributes++)] = token.name;

            if (token.references > maxReferencesPerAttribute)
                return "more than 64 references in one attribute value";

            if (isParameter && token.name == "id")
                id = decodeAttributeValue (token.value);
            else if (isParameter && token.name == "value")
                value = decodeAttributeValue (token.value);

            return nullptr;
        }

        const char* takeParameter()
        {
            // A PARAM without an id is skipped; one without a value still gives an entry, with an
            // empty value.
            if (! id)
                return nullptr;

            const auto index = findParameterIndex (*id);

            if (! index)
                return nullptr; // names no parameter of ours

            if (named[*index])
                return "a parameter given twice";

            named[*index] = true;
            // Moving value is fine because openElement resets it before the next PARAM can use it.
            document.entries.push_back ({ *index, std::move (value) });
            return nullptr;
        }
    };
} // namespace

const char* readStateText (const char* text, size_t size, StateDocument& document)
{
    if (text == nullptr)
        return "no text";

    // Reading stops at the first NUL within size, so trailing NUL bytes, and anything after one,
    // are never seen.
    const auto length = strnlen (text, size);

    if (! isWellFormedUtf8 (text, length))
        return "not well-formed UTF-8";

    // Cleared first so a document reused from an earlier read keeps none of its entries or root
    // name.
    document = {};
    return StateTextReader (text, length, document).read();
}

} // namespace halvora::SavedState
