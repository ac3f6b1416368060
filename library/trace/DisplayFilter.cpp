#include "DisplayFilter.h"

#include "EntryPoints.h"
#include "NameText.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <cctype>
#include <vector>

namespace k4 {

namespace {

// Deeper nesting is refused: the reader and the evaluator recurse.
constexpr int kMostDepth = 64;

enum class Field {
    Seq,
    Time,
    Entry,
    Code,
    Duration,
    Run,
    Completed,
    Missing,
    Failed,
    Input,
    Output
};

struct FieldName {
    const char *name;
    Field field;
};

constexpr std::array<FieldName, 9> kFields{{{"seq", Field::Seq},
                                            {"time", Field::Time},
                                            {"entry", Field::Entry},
                                            {"code", Field::Code},
                                            {"durationMicros", Field::Duration},
                                            {"run", Field::Run},
                                            {"completed", Field::Completed},
                                            {"missing", Field::Missing},
                                            {"failed", Field::Failed}}};

enum class Op { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

const char *OpText(Op op)
{
    switch (op) {
    case Op::Equal:
        return "==";
    case Op::NotEqual:
        return "!=";
    case Op::Less:
        return "<";
    case Op::LessEqual:
        return "<=";
    case Op::Greater:
        return ">";
    case Op::GreaterEqual:
        return ">=";
    }
    return "";
}

struct Operand {
    enum class Kind { Field, Number, Text } kind = Kind::Number;
    Field field = Field::Seq;
    QByteArray name; // a parameter's, for inputs.NAME and outputs.NAME
    qint64 number = 0;
    QByteArray text; // UTF-8
};

// A value read from a line: none, a whole number or a text (UTF-8, in the line or decoded).
struct Value {
    enum class Kind { None, Number, Text } kind = Kind::None;
    qint64 number = 0;
    QByteArrayView text;
    QByteArray decoded;
    QByteArrayView bytes() const { return decoded.isNull() ? text : QByteArrayView(decoded); }
};

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void SkipSpace(QByteArrayView s, qsizetype &at)
{
    while (at < s.size() && IsSpace(s[at]))
        ++at;
}

// From an opening quote to past its closing one.
bool SkipString(QByteArrayView s, qsizetype &at)
{
    for (++at; at < s.size(); ++at) {
        if (s[at] == '\\')
            ++at;
        else if (s[at] == '"')
            return ++at, true;
    }
    return false;
}

bool SkipValue(QByteArrayView s, qsizetype &at)
{
    if (at >= s.size())
        return false;
    if (s[at] == '"')
        return SkipString(s, at);
    if (s[at] == '{' || s[at] == '[') {
        int depth = 0;
        while (at < s.size()) {
            const char c = s[at];
            if (c == '"') {
                if (!SkipString(s, at))
                    return false;
                continue;
            }
            if (c == '{' || c == '[')
                ++depth;
            else if ((c == '}' || c == ']') && --depth == 0)
                return ++at, true;
            ++at;
        }
        return false;
    }
    const qsizetype start = at;
    while (at < s.size() && s[at] != ',' && s[at] != '}' && s[at] != ']' && !IsSpace(s[at]))
        ++at;
    return at > start;
}

// The raw value of `key` at the top level of the JSON object `object`; empty when it has none.
QByteArrayView Member(QByteArrayView object, QByteArrayView key)
{
    qsizetype at = 0;
    SkipSpace(object, at);
    if (at >= object.size() || object[at] != '{')
        return {};
    ++at;
    for (;;) {
        SkipSpace(object, at);
        if (at >= object.size() || object[at] != '"')
            return {};
        const qsizetype keyStart = at + 1;
        if (!SkipString(object, at))
            return {};
        const QByteArrayView name = object.sliced(keyStart, at - 1 - keyStart);
        SkipSpace(object, at);
        if (at >= object.size() || object[at] != ':')
            return {};
        ++at;
        SkipSpace(object, at);
        const qsizetype valueStart = at;
        if (!SkipValue(object, at))
            return {};
        if (name == key)
            return object.sliced(valueStart, at - valueStart);
        SkipSpace(object, at);
        if (at >= object.size() || object[at] != ',')
            return {};
        ++at;
    }
}

Value ValueOf(QByteArrayView raw)
{
    Value value;
    if (raw.isEmpty())
        return value;
    if (raw[0] == '"') {
        value.kind = Value::Kind::Text;
        value.text = raw.sliced(1, raw.size() - 2);
        if (value.text.contains('\\'))
            value.decoded = QJsonDocument::fromJson("[" + raw.toByteArray() + "]")
                                .array()
                                .at(0)
                                .toString()
                                .toUtf8();
        return value;
    }
    // A text parameter: its bytes as text.
    if (raw[0] == '{')
        return ValueOf(Member(raw, "text"));
    if (raw == "true" || raw == "false") {
        value.kind = Value::Kind::Number;
        value.number = raw == "true" ? 1 : 0;
        return value;
    }
    bool whole = false;
    value.number = raw.toLongLong(&whole);
    value.kind = whole ? Value::Kind::Number : Value::Kind::None;
    return value;
}

Value Number(qint64 number)
{
    Value value;
    value.kind = Value::Kind::Number;
    value.number = number;
    return value;
}

const EntryInfo *EntryNamed(QByteArrayView name)
{
    for (const EntryInfo &entry : kEntries) {
        if (QByteArrayView(entry.name.data(), qsizetype(entry.name.size())) == name)
            return &entry;
    }
    return nullptr;
}

Value FieldValue(const Operand &operand, const FilteredCall &call)
{
    switch (operand.field) {
    case Field::Seq:
        return ValueOf(Member(call.call, "seq"));
    case Field::Time:
        return ValueOf(Member(call.call, "time"));
    case Field::Entry:
        return ValueOf(Member(call.call, "entry"));
    case Field::Code:
        return ValueOf(Member(call.resultLine(), "code"));
    case Field::Duration:
        return ValueOf(Member(call.resultLine(), "durationMicros"));
    case Field::Run:
        return Number(call.run);
    case Field::Completed:
        return Number(!call.resultLine().isEmpty() &&
                      Member(call.resultLine(), "notCompleted").isEmpty());
    case Field::Missing:
        return Number(Member(call.resultLine(), "missing") == "true");
    case Field::Failed: {
        // As the table marks a call: no result, not completed, missing, or a failure's code.
        const Value code = ValueOf(Member(call.resultLine(), "code"));
        const Value entry = ValueOf(Member(call.call, "entry"));
        const EntryInfo *info = EntryNamed(entry.bytes());
        const bool succeeded = code.kind == Value::Kind::Number && info &&
                               code.number == std::int32_t(code.number) &&
                               info->succeeded(std::int32_t(code.number)) &&
                               Member(call.resultLine(), "notCompleted").isEmpty();
        return Number(!succeeded);
    }
    case Field::Input:
        return ValueOf(Member(Member(call.call, "inputs"), operand.name));
    case Field::Output:
        return ValueOf(Member(Member(call.resultLine(), "outputs"), operand.name));
    }
    return {};
}

Value Evaluate(const Operand &operand, const FilteredCall &call)
{
    switch (operand.kind) {
    case Operand::Kind::Number:
        return Number(operand.number);
    case Operand::Kind::Text: {
        Value value;
        value.kind = Value::Kind::Text;
        value.text = operand.text;
        return value;
    }
    case Operand::Kind::Field:
        return FieldValue(operand, call);
    }
    return {};
}

template <typename T> bool Compare(Op op, const T &a, const T &b)
{
    switch (op) {
    case Op::Equal:
        return a == b;
    case Op::NotEqual:
        return a != b;
    case Op::Less:
        return a < b;
    case Op::LessEqual:
        return a <= b;
    case Op::Greater:
        return a > b;
    case Op::GreaterEqual:
        return a >= b;
    }
    return false;
}

bool Truth(const Value &value)
{
    switch (value.kind) {
    case Value::Kind::None:
        return false;
    case Value::Kind::Number:
        return value.number != 0;
    case Value::Kind::Text:
        return !value.bytes().isEmpty();
    }
    return false;
}

QString OperandText(const Operand &operand)
{
    switch (operand.kind) {
    case Operand::Kind::Number:
        return QString::number(operand.number);
    case Operand::Kind::Text: {
        QString text = QString::fromUtf8(operand.text);
        text.replace(u'\\', QStringLiteral("\\\\"));
        text.replace(u'"', QStringLiteral("\\\""));
        return u'"' + text + u'"';
    }
    case Operand::Kind::Field:
        if (operand.field == Field::Input || operand.field == Field::Output)
            return QString::fromLatin1(operand.field == Field::Input ? "inputs." : "outputs.") +
                   QString::fromLatin1(operand.name);
        for (const FieldName &field : kFields) {
            if (field.field == operand.field)
                return QString::fromLatin1(field.name);
        }
    }
    return {};
}

} // namespace

struct DisplayFilter::Node {
    enum class Kind { Or, And, Not, Compare, Truth } kind = Kind::Truth;
    std::shared_ptr<const Node> left, right;
    Operand a, b;
    Op op = Op::Equal;
};

namespace {

using Node = DisplayFilter::Node;

bool Matches(const Node &node, const FilteredCall &call)
{
    switch (node.kind) {
    case Node::Kind::Or:
        return Matches(*node.left, call) || Matches(*node.right, call);
    case Node::Kind::And:
        return Matches(*node.left, call) && Matches(*node.right, call);
    case Node::Kind::Not:
        return !Matches(*node.left, call);
    case Node::Kind::Truth:
        return Truth(Evaluate(node.a, call));
    case Node::Kind::Compare: {
        const Value a = Evaluate(node.a, call);
        const Value b = Evaluate(node.b, call);
        if (a.kind == Value::Kind::None || a.kind != b.kind)
            return false;
        if (a.kind == Value::Kind::Number)
            return Compare(node.op, a.number, b.number);
        return Compare(node.op, a.bytes(), b.bytes());
    }
    }
    return false;
}

// How tightly a node binds, for writing it out with the parentheses it needs.
int Binding(const Node &node)
{
    switch (node.kind) {
    case Node::Kind::Or:
        return 0;
    case Node::Kind::And:
        return 1;
    default:
        return 2;
    }
}

QString Text(const Node &node)
{
    const auto part = [](const Node &child, int least) {
        return Binding(child) < least ? u'(' + Text(child) + u')' : Text(child);
    };
    switch (node.kind) {
    case Node::Kind::Or:
    case Node::Kind::And: {
        const int own = Binding(node);
        // Left to right: a right side of the same kind is grouped as it was.
        return part(*node.left, own) +
               (node.kind == Node::Kind::Or ? QStringLiteral(" || ") : QStringLiteral(" && ")) +
               part(*node.right, own + 1);
    }
    case Node::Kind::Not:
        // ! binds a comparison whole (!seq == 1 is !(seq == 1)): parentheses only where the
        // text had them, so that what is written out is never nested deeper than what was read.
        return u'!' + part(*node.left, 2);
    case Node::Kind::Truth:
        return OperandText(node.a);
    case Node::Kind::Compare:
        return OperandText(node.a) + u' ' + QString::fromLatin1(OpText(node.op)) + u' ' +
               OperandText(node.b);
    }
    return {};
}

bool ReadsResult(const Node &node)
{
    switch (node.kind) {
    case Node::Kind::Or:
    case Node::Kind::And:
        return ReadsResult(*node.left) || ReadsResult(*node.right);
    case Node::Kind::Not:
        return ReadsResult(*node.left);
    default:
        break;
    }
    const auto reads = [](const Operand &operand) {
        if (operand.kind != Operand::Kind::Field)
            return false;
        switch (operand.field) {
        case Field::Seq:
        case Field::Time:
        case Field::Entry:
        case Field::Run:
        case Field::Input:
            return false;
        default:
            return true;
        }
    };
    return reads(node.a) || (node.kind == Node::Kind::Compare && reads(node.b));
}

struct Token {
    enum class Kind { Word, Number, Text, Op, End } kind = Kind::End;
    QString text; // a word, an operator, a text's characters
    qint64 number = 0;
    int column = 1;
};

bool IsWordStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool IsWordPart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.';
}

// The text as tokens; false, with the refusal, at the first character that begins none.
bool Tokens(const QString &text, std::vector<Token> &tokens, DisplayFilter::Refusal &refusal)
{
    const auto refuse = [&refusal](qsizetype at, const QString &reason) {
        refusal = {int(at) + 1, reason};
        return false;
    };
    qsizetype at = 0;
    while (at < text.size()) {
        const QChar c = text[at];
        if (c.isSpace()) {
            ++at;
            continue;
        }
        Token token;
        token.column = int(at) + 1;
        if (IsWordStart(c)) {
            const qsizetype start = at;
            while (at < text.size() && IsWordPart(text[at]))
                ++at;
            token.kind = Token::Kind::Word;
            token.text = text.mid(start, at - start);
        } else if (c.isDigit() || (c == u'-' && at + 1 < text.size() && text[at + 1].isDigit())) {
            const qsizetype start = at;
            const bool minus = c == u'-';
            at += minus ? 1 : 0;
            while (at < text.size() && IsWordPart(text[at]))
                ++at;
            const QString written = text.mid(start, at - start);
            const QString digits = written.mid(minus ? 1 : 0);
            const bool hex = digits.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive);
            bool whole = !hex || digits.size() > 2;
            for (const QChar digit : digits.mid(hex ? 2 : 0))
                whole = whole && (hex ? digit.unicode() < 128 && std::isxdigit(digit.unicode()) != 0
                                      : digit.isDigit());
            if (!whole)
                return refuse(start, QStringLiteral("%1 is no number").arg(written));
            if (hex) {
                const qulonglong magnitude = digits.mid(2).toULongLong(&whole, 16);
                const qulonglong most = minus ? qulonglong(1) << 63 : (qulonglong(1) << 63) - 1;
                whole = whole && magnitude <= most;
                token.number = minus ? qint64(0 - magnitude) : qint64(magnitude);
            } else {
                token.number = written.toLongLong(&whole);
            }
            if (!whole)
                return refuse(start, QStringLiteral("%1 is no number of 64 bits").arg(written));
            token.kind = Token::Kind::Number;
        } else if (c == u'"') {
            const qsizetype start = at++;
            token.kind = Token::Kind::Text;
            for (;; ++at) {
                if (at >= text.size())
                    return refuse(start, QStringLiteral("the text has no closing \""));
                if (text[at] == u'"')
                    break;
                if (text[at] == u'\\') {
                    if (++at >= text.size())
                        return refuse(start, QStringLiteral("the text has no closing \""));
                    if (text[at] != u'"' && text[at] != u'\\')
                        return refuse(at - 1, QStringLiteral("\\ is followed by \" or \\ only"));
                }
                token.text += text[at];
            }
            ++at;
        } else {
            static const char *const kOps[] = {"==", "!=", "<=", ">=", "&&", "||",
                                               "<",  ">",  "!",  "(",  ")"};
            for (const char *op : kOps) {
                if (text.mid(at, qsizetype(qstrlen(op))) == QLatin1String(op)) {
                    token.kind = Token::Kind::Op;
                    token.text = QString::fromLatin1(op);
                    break;
                }
            }
            if (token.kind != Token::Kind::Op) {
                if (c == u'=')
                    return refuse(at, QStringLiteral("= alone is no operator: == compares"));
                if (c == u'&' || c == u'|')
                    return refuse(at, QStringLiteral("%1 alone is no operator: %1%1").arg(c));
                return refuse(at, QStringLiteral("%1 has no meaning here").arg(c));
            }
            at += token.text.size();
        }
        tokens.push_back(std::move(token));
    }
    Token end;
    end.column = int(text.size()) + 1;
    tokens.push_back(end);
    return true;
}

// Recursive descent over the tokens:
//   or := and ("||" and)*        and := not ("&&" not)*       not := "!" not | primary
//   primary := "(" or ")" | operand [comparison operand]
class Reader {
public:
    Reader(std::vector<Token> tokens, DisplayFilter::Refusal &refusal)
        : m_tokens(std::move(tokens))
        , m_refusal(refusal)
    {
    }

    std::shared_ptr<const Node> read()
    {
        auto root = readOr(0);
        if (root && current().kind != Token::Kind::End) {
            refuse(current().column,
                   QStringLiteral("&& or || expected before %1").arg(Shown(current())));
            return nullptr;
        }
        return root;
    }

private:
    const Token &current() const { return m_tokens[m_at]; }
    bool isOp(const char *op) const
    {
        return current().kind == Token::Kind::Op && current().text == QLatin1String(op);
    }
    static QString Shown(const Token &token)
    {
        switch (token.kind) {
        case Token::Kind::End:
            return QStringLiteral("the end");
        case Token::Kind::Text:
            return QStringLiteral("a text");
        case Token::Kind::Number:
            return QString::number(token.number);
        default:
            return token.text;
        }
    }
    std::nullptr_t refuse(int column, const QString &reason)
    {
        m_refusal = {column, reason};
        return nullptr;
    }

    std::shared_ptr<const Node> binary(int depth, Node::Kind kind, const char *op)
    {
        const bool isOr = kind == Node::Kind::Or;
        auto left = isOr ? binary(depth, Node::Kind::And, "&&") : readNot(depth);
        while (left && isOp(op)) {
            ++m_at;
            auto right = isOr ? binary(depth, Node::Kind::And, "&&") : readNot(depth);
            if (!right)
                return nullptr;
            auto node = std::make_shared<Node>();
            node->kind = kind;
            node->left = std::move(left);
            node->right = std::move(right);
            left = std::move(node);
        }
        return left;
    }
    std::shared_ptr<const Node> readOr(int depth)
    {
        if (depth > kMostDepth)
            return refuse(current().column, QStringLiteral("nested too deeply"));
        return binary(depth, Node::Kind::Or, "||");
    }
    std::shared_ptr<const Node> readNot(int depth)
    {
        if (isOp("!")) {
            if (depth > kMostDepth)
                return refuse(current().column, QStringLiteral("nested too deeply"));
            ++m_at;
            auto inner = readNot(depth + 1);
            if (!inner)
                return nullptr;
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::Not;
            node->left = std::move(inner);
            return node;
        }
        if (isOp("(")) {
            const int column = current().column;
            ++m_at;
            auto inner = readOr(depth + 1);
            if (!inner)
                return nullptr;
            if (!isOp(")"))
                return refuse(current().column,
                              QStringLiteral(") expected for the ( at column %1, not %2")
                                  .arg(column)
                                  .arg(Shown(current())));
            ++m_at;
            return inner;
        }
        auto node = std::make_shared<Node>();
        if (!operand(node->a))
            return nullptr;
        static const std::pair<const char *, Op> kComparisons[] = {
            {"==", Op::Equal},     {"!=", Op::NotEqual}, {"<", Op::Less},
            {"<=", Op::LessEqual}, {">", Op::Greater},   {">=", Op::GreaterEqual}};
        for (const auto &[text, op] : kComparisons) {
            if (!isOp(text))
                continue;
            ++m_at;
            node->kind = Node::Kind::Compare;
            node->op = op;
            if (!operand(node->b))
                return nullptr;
            return node;
        }
        node->kind = Node::Kind::Truth;
        return node;
    }
    bool operand(Operand &operand)
    {
        const Token &token = current();
        switch (token.kind) {
        case Token::Kind::Number:
            operand.kind = Operand::Kind::Number;
            operand.number = token.number;
            break;
        case Token::Kind::Text:
            operand.kind = Operand::Kind::Text;
            operand.text = token.text.toUtf8();
            break;
        case Token::Kind::Word:
            if (!word(token, operand))
                return false;
            break;
        default:
            refuse(token.column,
                   QStringLiteral("a field or a value expected, not %1").arg(Shown(token)));
            return false;
        }
        ++m_at;
        return true;
    }
    bool word(const Token &token, Operand &operand)
    {
        for (const FieldName &field : kFields) {
            if (token.text == QLatin1String(field.name)) {
                operand.kind = Operand::Kind::Field;
                operand.field = field.field;
                return true;
            }
        }
        const QByteArray word = token.text.toUtf8();
        if (EntryNamed(word)) {
            operand.kind = Operand::Kind::Text;
            operand.text = word;
            return true;
        }
        for (const bool input : {true, false}) {
            const QByteArray prefix = input ? "inputs." : "outputs.";
            if (!word.startsWith(prefix))
                continue;
            const QByteArray name = word.mid(prefix.size());
            for (const EntryInfo &entry : kEntries) {
                for (const ParamInfo &param : entry.params) {
                    if ((input ? param.isInput() : param.isOutput()) &&
                        QByteArrayView(param.name.data(), qsizetype(param.name.size())) == name) {
                        operand.kind = Operand::Kind::Field;
                        operand.field = input ? Field::Input : Field::Output;
                        operand.name = name;
                        return true;
                    }
                }
            }
            refuse(token.column,
                   QStringLiteral("no entry point has %1 %2")
                       .arg(input ? QStringLiteral("an input") : QStringLiteral("an output"),
                            QString::fromUtf8(name)));
            return false;
        }
        refuse(token.column,
               QStringLiteral("%1 is no field and no entry point (a text is written \"...\")")
                   .arg(token.text));
        return false;
    }

    std::vector<Token> m_tokens;
    std::size_t m_at = 0;
    DisplayFilter::Refusal &m_refusal;
};

} // namespace

QByteArrayView JsonMember(QByteArrayView object, QByteArrayView key)
{
    return Member(object, key);
}

std::optional<DisplayFilter> DisplayFilter::parse(const QString &text, Refusal &refusal)
{
    std::vector<Token> tokens;
    if (!Tokens(text, tokens, refusal))
        return std::nullopt;
    if (tokens.size() == 1) {
        refusal = {1, QStringLiteral("the filter is empty")};
        return std::nullopt;
    }
    Reader reader(std::move(tokens), refusal);
    auto root = reader.read();
    if (!root)
        return std::nullopt;
    DisplayFilter filter;
    filter.m_readsResult = ReadsResult(*root);
    filter.m_root = std::move(root);
    return filter;
}

bool DisplayFilter::matches(const FilteredCall &call) const
{
    return m_root && Matches(*m_root, call);
}

QString DisplayFilter::text() const
{
    return m_root ? Text(*m_root) : QString();
}

QStringList DisplayFilter::names()
{
    QStringList names;
    for (const FieldName &field : kFields)
        names.append(QString::fromLatin1(field.name));
    for (const EntryInfo &entry : kEntries) {
        names.append(NameText(entry.name));
        for (const ParamInfo &param : entry.params) {
            if (param.isInput())
                names.append(QStringLiteral("inputs.") + NameText(param.name));
            if (param.isOutput())
                names.append(QStringLiteral("outputs.") + NameText(param.name));
        }
    }
    names.sort();
    names.removeDuplicates();
    return names;
}

} // namespace k4
