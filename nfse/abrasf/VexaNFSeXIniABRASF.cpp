/*
 * Moves invoice data to and from INI keys through constant tables, where each row pairs a key with
 * an accessor that returns a reference to the field. On the way out, a TEscritorIniABRASF method
 * hands its table to EscreverSecao, which decides whether the section appears and passes each row
 * to Escrever; on the way in, a TLeitorIniABRASF method goes through LerSecao to Ler. Both ends
 * visit the accessor's variant, so the field's C++ type picks the conversion at compile time, and
 * enumerations go on through TConversaoIni. The only state carried between sections is the
 * caller's current section name, the invoice and the INI object.
 */
#include "VexaNFSeXIniABRASF.hpp"

#include <cstdint>
#include <span>
#include <type_traits>
#include <variant>

#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXConversao.hpp"
#include "VexaNFSeXGravarXml.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXLerXml.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

// The item writer and the item reader both take their section name from here, so a new prefix or
// digit width reaches both at once; texts stored under the earlier names would then no longer be
// found.
std::string NomeSecaoItensABRASF(int Numero) { return TNFSeWClass::NomeSecaoIni("Itens", Numero, 3); }

namespace {

// ---------------------------------------------------------------------------
// Rows

// The field of a row, by its type: the type decides the conversion (texts as they
// are, integers in decimal, doubles by the row's format, codes by the conversion of
// their enumeration).
template <class O>
using TCampoIni =
    std::variant<std::string& (*)(O&), double& (*)(O&), int& (*)(O&), TnfseSimNao& (*)(O&), TStatusRPS& (*)(O&),
                 TTipoRPS& (*)(O&), TStatusNFSe& (*)(O&), TnfseNaturezaOperacao& (*)(O&),
                 TnfseRegimeEspecialTributacao& (*)(O&), TnfseSituacaoTributaria& (*)(O&),
                 TnfseResponsavelRetencao& (*)(O&), TnfseExigibilidadeISS& (*)(O&)>;

// Formats matter only for doubles and texts; integer and code rows ignore them. The date formats
// differ from one another only in writing, since Ler parses each of them with the same call, and
// the two break formats act only in reading.
enum TFormatoIni : std::uint8_t {
  fiPadrao,           // by the field's type; a double is an amount
  fiData,             // a double holding a date
  fiDataHora,         // a double holding a date and time
  fiDataOuHoje,       // a date; the current date is written for 0
  fiDataHoraOuAgora,  // a date and time; the current moment is written for 0
  fiQuebras,          // a text whose provider break text becomes CR LF on reading
  fiUmaLinha,         // a text whose line breaks become the provider's break text on reading
};

// The rule works per key and is separate from TTabelaIni::Opcional, which decides on the whole
// section first. A conditional key can therefore be missing from a section that is present.
enum TRegraIni : std::uint8_t {
  riSempre,      // always written; an absent key reads as an empty text
  riPreenchido,  // written only when the field differs from a fresh invoice's; an absent key reads as that
};

// The tables fill this aggregate by position, so a new member belongs at the end with a default;
// inserted earlier, it would shift the meaning of the existing rows.
template <class O>
struct TLinhaIni {
  const char* Chave;
  // Holds a plain function pointer, to which the captureless lambdas of the tables convert. A
  // field whose type has no alternative in TCampoIni is refused by the compiler instead of being
  // converted in some default way.
  TCampoIni<O> Campo;
  TFormatoIni Formato = fiPadrao;
  TRegraIni Regra = riSempre;
  // Tested in Ler before the rule, so it wins over riPreenchido: with both set, as in the "ID"
  // row, the rule governs only the writing, and an absent key does not reset the field.
  bool MantemSeVazio = false;  // an absent or empty key leaves the field as it is
};

// Neither the name nor the rows are owned: the span points into an array that must outlive the
// table. The tables below meet this with namespace-scope arrays defined before them.
template <class O>
struct TTabelaIni {
  const char* Nome;
  std::span<const TLinhaIni<O>> Linhas;
  // Looked at only by EscreverSecao, just as LidaSempre is looked at only by LerSecao; the two can
  // be combined freely.
  bool Opcional = false;     // written only when one of its rows holds something
  bool LidaSempre = false;   // read also when absent (its fields then get their defaults)
};

// The field of a row in an object the row only reads.
template <class O, class T>
const T& Valor(T& (*Campo)(O&), const O& Objeto) {
  // Accessors take a mutable object because Ler assigns through them. Dropping const is allowed
  // here as they only return a reference, which goes back to const at once; an accessor that
  // changed the object would break this, above all for the const object of Novo.
  return Campo(const_cast<O&>(Objeto));
}

// What a fresh object holds: the values an absent conditional key reads as.
template <class O>
const O& Novo() {
  // Built once for each O, on first use, and shared by writing and reading. Both sides thus agree
  // on what a left-out key stands for; changing a default in the model changes the meaning of keys
  // missing from texts already stored.
  static const O novo{};
  return novo;
}

// ---------------------------------------------------------------------------
// Codes: the conversions of each enumeration, the provider's (families change them)
// or the model's.

// The nature without code is written as an empty text.
TnfseNaturezaOperacao StrToNaturezaOperacaoIni(bool& ok, std::string_view s) {
  // Takes the empty text before the model's conversion sees it, so that noNenhum survives writing
  // and reading. In that case ok is left as it was, which does no harm because DeTexto ignores it.
  return s.empty() ? noNenhum : StrToNaturezaOperacao(ok, s);
}

// Declared without a body on purpose of use: an enumeration that has no specialization below fails
// to compile when a row uses it. A new one needs both an alternative in TCampoIni and a line
// below.
template <class E>
struct TConversaoIni;
// The members are auto so that they can hold either a pointer to a provider method or one to a
// free function; ParaTexto and DeTexto tell the two apart. Deduction needs a name that is not
// overloaded.
#define QV_CONVERSAO(E, Para, De)               \
  template <>                                   \
  struct TConversaoIni<E> {                     \
    static constexpr auto ParaTexto = Para;     \
    static constexpr auto DeTexto = De;         \
  };
QV_CONVERSAO(TnfseSimNao, &IVexaNFSeXProvider::SimNaoToStr, &IVexaNFSeXProvider::StrToSimNao)
QV_CONVERSAO(TStatusRPS, &IVexaNFSeXProvider::StatusRPSToStr, &IVexaNFSeXProvider::StrToStatusRPS)
QV_CONVERSAO(TTipoRPS, &IVexaNFSeXProvider::TipoRPSToStr, &IVexaNFSeXProvider::StrToTipoRPS)
QV_CONVERSAO(TnfseRegimeEspecialTributacao, &IVexaNFSeXProvider::RegimeEspecialTributacaoToStr,
             &IVexaNFSeXProvider::StrToRegimeEspecialTributacao)
QV_CONVERSAO(TnfseSituacaoTributaria, &IVexaNFSeXProvider::SituacaoTributariaToStr,
             &IVexaNFSeXProvider::StrToSituacaoTributaria)
QV_CONVERSAO(TnfseResponsavelRetencao, &IVexaNFSeXProvider::ResponsavelRetencaoToStr,
             &IVexaNFSeXProvider::StrToResponsavelRetencao)
QV_CONVERSAO(TnfseExigibilidadeISS, &IVexaNFSeXProvider::ExigibilidadeISSToStr,
             &IVexaNFSeXProvider::StrToExigibilidadeISS)
QV_CONVERSAO(TStatusNFSe, &StatusNFSeToStr, &StrToStatusNFSe)
QV_CONVERSAO(TnfseNaturezaOperacao, &NaturezaOperacaoToStr, &StrToNaturezaOperacaoIni)
#undef QV_CONVERSAO

template <class E>
std::string ParaTexto(IVexaNFSeXProvider& p, E v) {
  // The kind of pointer is settled at compile time, and the unused call is discarded because it
  // would not compile. Calling through a pointer to a virtual method still dispatches on the
  // provider's actual class, so an override is what runs.
  constexpr auto f = TConversaoIni<E>::ParaTexto;
  if constexpr (std::is_member_function_pointer_v<decltype(f)>)
    return (p.*f)(v);
  else
    return f(v);
}

// An unknown text gives the conversion's first value (ok is not looked at).
template <class E>
E DeTexto(IVexaNFSeXProvider& p, std::string_view s) {
  // Present only because the conversions demand it. As its result is dropped, a wrong code in the
  // INI raises nothing here and simply becomes whatever value the conversion returns.
  bool ok = false;
  constexpr auto f = TConversaoIni<E>::DeTexto;
  if constexpr (std::is_member_function_pointer_v<decltype(f)>)
    return (p.*f)(ok, s);
  else
    return f(ok, s);
}

// ---------------------------------------------------------------------------
// Writing and reading one row

struct TContextoEscrita {
  const TNFSeWClass& w;
  IVexaNFSeXProvider& p;
  TMemIniFile& ini;
};

// Whether the row's field holds something else than a fresh object's.
template <class O>
bool Preenchido(const TLinhaIni<O>& l, const O& Objeto) {
  // Compares with the fresh value, not with zero or empty: if a field started at 1, a 0 in it
  // would count as filled and be written, while the 1 would be left out. Doubles are compared
  // exactly, without tolerance.
  return std::visit([&](auto campo) { return !(Valor(campo, Objeto) == Valor(campo, Novo<O>())); }, l.Campo);
}

// Leaves out a conditional row first, then converts by field type. Each type gets its own
// instantiation of the lambda, where if constexpr keeps only the branch that fits.
template <class O>
void Escrever(const TContextoEscrita& c, TSecaoIni& s, const TLinhaIni<O>& l, const O& Objeto) {
  if (l.Regra == riPreenchido && !Preenchido(l, Objeto)) return;
  std::visit(
      [&](auto campo) {
        const auto& v = Valor(campo, Objeto);
        using T = std::remove_cvref_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::string>) {
          // Values are read back trimmed: blanks at their ends are not written.
          s.Texto(l.Chave, Trim(c.w.TextoIni(v)));
        } else if constexpr (std::is_same_v<T, int>) {
          s.Inteiro(l.Chave, v);
        } else if constexpr (std::is_same_v<T, double>) {
          switch (l.Formato) {
            case fiData:
              s.Data(l.Chave, v);
              break;
            case fiDataOuHoje:
              // Zero and negative values both count as no date. DateOf drops the time, so an empty
              // Competencia written at 14:30 gets today's date alone. The invoice itself is not
              // changed.
              s.Data(l.Chave, v > 0 ? v : DateOf(c.w.Agora()));
              break;
            case fiDataHora:
              s.DataHora(l.Chave, v);
              break;
            case fiDataHoraOuAgora:
              // Writing the same undated invoice at two moments can give two different texts. Once
              // such a text is read, the substituted moment is an ordinary value of the field and
              // is written again unchanged.
              s.DataHora(l.Chave, v > 0 ? v : c.w.Agora());
              break;
            // Takes fiPadrao, and would also take a break format put on a double by mistake; Ler,
            // however, treats any format but fiPadrao as a date, so such a row would not read back
            // as written.
            default:
              s.Valor(l.Chave, v);
          }
        } else {
          // What remains after text, integer and double is the enumerations, so a new
          // non-enumeration type in TCampoIni needs its own branch above, here and in Ler.
          s.Texto(l.Chave, ParaTexto(c.p, v));
        }
      },
      l.Campo);
}

// Like TContextoEscrita, a bundle of references built as a temporary for one call; it must not be
// kept after that call.
struct TContextoLeitura {
  const TMemIniFile& ini;
  IVexaNFSeXProvider& p;
  const std::string& quebra;
};

// Decides in a fixed order: keep the field if the row says so, give a missing conditional key its
// fresh value, and only then convert the text by type.
template <class O>
void Ler(const TContextoLeitura& c, const TLeitorSecao& s, const std::string& Secao, const TLinhaIni<O>& l,
         O& Objeto) {
  // Asked apart from the text, because an absent key and a key with nothing after the sign both
  // give an empty text. For a conditional row the first means the fresh value, while the second is
  // converted like any other text.
  const bool existe = c.ini.ValueExists(Secao, l.Chave);
  const std::string texto = s.Texto(l.Chave);
  // With "Link=" or no "Link" at all, the invoice keeps the link it already had. Without this
  // return, the empty text would overwrite it.
  if (l.MantemSeVazio && texto.empty()) return;
  std::visit(
      [&](auto campo) {
        auto& v = campo(Objeto);
        using T = std::remove_cvref_t<decltype(v)>;
        if (!existe && l.Regra == riPreenchido) {
          // Overwrites what the object held before. When a section is present, reading into a used
          // invoice therefore resets its missing conditional fields instead of leaving old values.
          v = Valor(campo, Novo<O>());
        } else if constexpr (std::is_same_v<T, std::string>) {
          // The two formats go opposite ways, so a two-line OutrasInformacoes regains its line
          // break, while a two-line Discriminacao comes back as one line with the provider's break
          // text between its parts. Other texts are stored exactly as read.
          if (l.Formato == fiQuebras)
            v = TNFSeRClass::RestaurarQuebras(texto, c.quebra);
          else if (l.Formato == fiUmaLinha)
            v = ChangeLineBreak(texto, c.quebra);
          else
            v = texto;
        } else if constexpr (std::is_same_v<T, int>) {
          v = s.Inteiro(l.Chave);
        } else if constexpr (std::is_same_v<T, double>) {
          // The current date or moment is filled in only by the writer. An absent "Competencia"
          // gets what DataHoraIni returns for a missing key, not today.
          v = l.Formato == fiPadrao ? s.Valor(l.Chave) : s.DataHoraIni(l.Chave);
        } else {
          v = DeTexto<T>(c.p, texto);
        }
      },
      l.Campo);
}

// The optional test comes before anything is touched. TSecaoIni is built only once the section is
// certain to be written.
template <class O>
void EscreverSecao(const TContextoEscrita& c, std::string& Secao, const TTabelaIni<O>& t, const O& Objeto,
                   const std::string& Nome) {
  if (t.Opcional) {
    bool algum = false;
    // Rows of both rules count. One filled field brings in the whole section with its
    // unconditional keys: an RpsSubstituido holding just a number also writes "Serie" and "Tipo".
    for (const auto& l : t.Linhas) algum = algum || Preenchido(l, Objeto);
    if (!algum) return;
  }
  // Set only after the test, so a section that is left out leaves the caller's current name at the
  // last section written.
  Secao = Nome;
  TSecaoIni s(c.w, c.ini, Nome);
  for (const auto& l : t.Linhas) Escrever(c, s, l, Objeto);
}

template <class O>
void EscreverSecao(const TContextoEscrita& c, std::string& Secao, const TTabelaIni<O>& t, const O& Objeto) {
  EscreverSecao(c, Secao, t, Objeto, t.Nome);
}

template <class O>
void LerSecao(const TContextoLeitura& c, const TTabelaIni<O>& t, O& Objeto, const std::string& Nome) {
  const TLeitorSecao s(c.ini, Nome);
  // A missing section normally leaves its fields alone. With LidaSempre the rows still run, each
  // as an absent key: conditional ones get fresh values, unconditional ones convert an empty text,
  // and those with MantemSeVazio stay.
  if (!t.LidaSempre && !s.Existe()) return;
  for (const auto& l : t.Linhas) Ler(c, s, Nome, l, Objeto);
}

template <class O>
void LerSecao(const TContextoLeitura& c, const TTabelaIni<O>& t, O& Objeto) {
  LerSecao(c, t, Objeto, t.Nome);
}

// ---------------------------------------------------------------------------
// The sections. Rows in writing order: the keys every invoice carries first, in the
// order stored texts have them, then the conditional ones.

#define QV_NF(Campo) [](TNFSe& o) -> auto& { return o.Campo; }
// The explicit auto& return type is essential: without it the lambda would return a copy, and its
// pointer would match no alternative of TCampoIni. Types come from the model, so changing a
// field's type there silently changes its conversion here.
#define QV_ITEM(Campo) [](TItemServicoCollectionItem& o) -> auto& { return o.Campo; }

using TLinha = TLinhaIni<TNFSe>;

// "TipoXML", which decides whether the rest is read, is written and read apart.
const TLinha kIdentificacaoNFSe[] = {
    {"Numero", QV_NF(Numero)},
    {"StatusNFSe", QV_NF(SituacaoNfse)},
    {"CodigoVerificacao", QV_NF(CodigoVerificacao), fiPadrao, riPreenchido},
    {"ID", QV_NF(infNFSe.ID), fiPadrao, riPreenchido, true},
    {"NfseSubstituida", QV_NF(NfseSubstituida), fiPadrao, riPreenchido},
    {"NfseSubstituidora", QV_NF(NfseSubstituidora), fiPadrao, riPreenchido},
    {"ValorCredito", QV_NF(ValorCredito)},
    {"Link", QV_NF(Link), fiPadrao, riSempre, true},
};

// This section is read even when absent, so the rows also act as a reset on an invoice used
// before. "DataPagamento" is the exception, kept when its key is missing or empty.
const TLinha kIdentificacaoRps[] = {
    {"Status", QV_NF(StatusRps)},
    {"OutrasInformacoes", QV_NF(OutrasInformacoes), fiQuebras},
    {"TipoRecolhimento", QV_NF(TipoRecolhimento)},
    {"Numero", QV_NF(IdentificacaoRps.Numero)},
    {"Serie", QV_NF(IdentificacaoRps.Serie)},
    {"Tipo", QV_NF(IdentificacaoRps.Tipo)},
    // An RPS not issued yet carries the moment of writing.
    {"DataEmissao", QV_NF(DataEmissao), fiDataHoraOuAgora},
    {"DataEmissaoRps", QV_NF(DataEmissaoRps), fiDataHora, riPreenchido},
    {"Competencia", QV_NF(Competencia), fiDataOuHoje},
    {"NaturezaOperacao", QV_NF(NaturezaOperacao)},
    {"InformacoesComplementares", QV_NF(InformacoesComplementares)},
    {"PercentualCargaTributaria", QV_NF(PercentualCargaTributaria), fiPadrao, riPreenchido},
    {"ValorCargaTributaria", QV_NF(ValorCargaTributaria), fiPadrao, riPreenchido},
    {"PercentualCargaTributariaMunicipal", QV_NF(PercentualCargaTributariaMunicipal), fiPadrao, riPreenchido},
    {"ValorCargaTributariaMunicipal", QV_NF(ValorCargaTributariaMunicipal), fiPadrao, riPreenchido},
    {"PercentualCargaTributariaEstadual", QV_NF(PercentualCargaTributariaEstadual), fiPadrao, riPreenchido},
    {"ValorCargaTributariaEstadual", QV_NF(ValorCargaTributariaEstadual), fiPadrao, riPreenchido},
    {"TipoNota", QV_NF(TipoNota), fiPadrao, riPreenchido},
    {"SiglaUF", QV_NF(SiglaUF), fiPadrao, riPreenchido},
    {"EspecieDocumento", QV_NF(EspecieDocumento), fiPadrao, riPreenchido},
    {"SerieTalonario", QV_NF(SerieTalonario), fiPadrao, riPreenchido},
    {"FormaPagamento", QV_NF(FormaPagamento), fiPadrao, riPreenchido},
    {"NumeroParcelas", QV_NF(NumeroParcelas), fiPadrao, riPreenchido},
    {"DataPagamento", QV_NF(DataPagamento), fiData, riPreenchido, true},
};

const TLinha kRpsSubstituido[] = {
    {"Numero", QV_NF(RpsSubstituido.Numero)},
    {"Serie", QV_NF(RpsSubstituido.Serie)},
    {"Tipo", QV_NF(RpsSubstituido.Tipo)},
};

// "MotivoCancelamento" lives in the invoice itself, not in NfseCancelamento, yet it counts for the
// optional test: a reason alone is enough to write the section with all its unconditional keys.
const TLinha kNFSeCancelamento[] = {
    {"NumeroNFSe", QV_NF(NfseCancelamento.Pedido.IdentificacaoNfse.Numero)},
    {"CNPJ", QV_NF(NfseCancelamento.Pedido.IdentificacaoNfse.Cnpj)},
    {"InscricaoMunicipal", QV_NF(NfseCancelamento.Pedido.IdentificacaoNfse.InscricaoMunicipal)},
    {"CodigoMunicipio", QV_NF(NfseCancelamento.Pedido.IdentificacaoNfse.CodigoMunicipio)},
    {"CodCancel", QV_NF(NfseCancelamento.Pedido.CodigoCancelamento)},
    {"DataHora", QV_NF(NfseCancelamento.DataHora), fiDataHora},
    {"MotivoCancelamento", QV_NF(MotivoCancelamento), fiPadrao, riPreenchido},
};

// The first three rows fill fields of the invoice, not of Prestador. "CNPJ" carries the CpfCnpj
// field, for which Tomador and Intermediario use the key "CNPJCPF"; making the names alike would
// stop stored texts from being read.
const TLinha kPrestador[] = {
    {"Regime", QV_NF(RegimeEspecialTributacao)},
    {"OptanteSN", QV_NF(OptanteSimplesNacional)},
    {"IncentivadorCultural", QV_NF(IncentivadorCultural)},
    {"CNPJ", QV_NF(Prestador.IdentificacaoPrestador.CpfCnpj)},
    {"InscricaoMunicipal", QV_NF(Prestador.IdentificacaoPrestador.InscricaoMunicipal)},
    {"RazaoSocial", QV_NF(Prestador.RazaoSocial)},
    {"NomeFantasia", QV_NF(Prestador.NomeFantasia)},
    {"Logradouro", QV_NF(Prestador.Endereco.Endereco)},
    {"Numero", QV_NF(Prestador.Endereco.Numero)},
    {"Complemento", QV_NF(Prestador.Endereco.Complemento)},
    {"Bairro", QV_NF(Prestador.Endereco.Bairro)},
    {"CodigoMunicipio", QV_NF(Prestador.Endereco.CodigoMunicipio)},
    {"xMunicipio", QV_NF(Prestador.Endereco.xMunicipio)},
    {"UF", QV_NF(Prestador.Endereco.UF)},
    {"CodigoPais", QV_NF(Prestador.Endereco.CodigoPais)},
    {"CEP", QV_NF(Prestador.Endereco.CEP)},
    {"Telefone", QV_NF(Prestador.Contato.Telefone)},
    {"Email", QV_NF(Prestador.Contato.Email)},
};

const TLinha kTomador[] = {
    {"CNPJCPF", QV_NF(Tomador.IdentificacaoTomador.CpfCnpj)},
    {"InscricaoMunicipal", QV_NF(Tomador.IdentificacaoTomador.InscricaoMunicipal)},
    {"InscricaoEstadual", QV_NF(Tomador.IdentificacaoTomador.InscricaoEstadual)},
    {"RazaoSocial", QV_NF(Tomador.RazaoSocial)},
    {"Logradouro", QV_NF(Tomador.Endereco.Endereco)},
    {"Numero", QV_NF(Tomador.Endereco.Numero)},
    {"Complemento", QV_NF(Tomador.Endereco.Complemento)},
    {"Bairro", QV_NF(Tomador.Endereco.Bairro)},
    {"CodigoMunicipio", QV_NF(Tomador.Endereco.CodigoMunicipio)},
    {"xMunicipio", QV_NF(Tomador.Endereco.xMunicipio)},
    {"UF", QV_NF(Tomador.Endereco.UF)},
    {"CEP", QV_NF(Tomador.Endereco.CEP)},  // here before "CodigoPais", unlike the provider's
    {"CodigoPais", QV_NF(Tomador.Endereco.CodigoPais)},
    {"Telefone", QV_NF(Tomador.Contato.Telefone)},
    {"Email", QV_NF(Tomador.Contato.Email)},
    {"NIF", QV_NF(Tomador.IdentificacaoTomador.Nif), fiPadrao, riPreenchido},
    {"TipoLogradouro", QV_NF(Tomador.Endereco.TipoLogradouro), fiPadrao, riPreenchido},
    {"DDD", QV_NF(Tomador.Contato.DDD), fiPadrao, riPreenchido},
    {"TipoTelefone", QV_NF(Tomador.Contato.TipoTelefone), fiPadrao, riPreenchido},
    {"AtualizaTomador", QV_NF(Tomador.AtualizaTomador), fiPadrao, riPreenchido},
    {"TomadorExterior", QV_NF(Tomador.TomadorExterior), fiPadrao, riPreenchido},
};

// Although its key is conditional, a CodigoMunicipio on its own makes the section appear, together
// with the three unconditional keys.
const TLinha kIntermediario[] = {
    {"CNPJCPF", QV_NF(Intermediario.Identificacao.CpfCnpj)},
    {"InscricaoMunicipal", QV_NF(Intermediario.Identificacao.InscricaoMunicipal)},
    {"RazaoSocial", QV_NF(Intermediario.RazaoSocial)},
    {"CodigoMunicipio", QV_NF(Intermediario.CodigoMunicipio), fiPadrao, riPreenchido},
};

const TLinha kConstrucaoCivil[] = {
    {"CodigoObra", QV_NF(ConstrucaoCivil.CodigoObra)},
    {"Art", QV_NF(ConstrucaoCivil.Art)},
};

// "ValorTotalRecebido" here is a field of Servico; the key of the same name in the Valores section
// belongs to Servico.Valores. They are separate values and neither is copied to the other.
const TLinha kServico[] = {
    {"ItemListaServico", QV_NF(Servico.ItemListaServico)},  // as stored: not formatted
    {"xItemListaServico", QV_NF(Servico.xItemListaServico)},
    {"CodigoCnae", QV_NF(Servico.CodigoCnae)},
    {"CodigoTributacaoMunicipio", QV_NF(Servico.CodigoTributacaoMunicipio)},
    {"Discriminacao", QV_NF(Servico.Discriminacao), fiUmaLinha},
    {"CodigoMunicipio", QV_NF(Servico.CodigoMunicipio)},
    {"MunicipioIncidencia", QV_NF(Servico.MunicipioIncidencia)},
    {"xMunicipioIncidencia", QV_NF(Servico.xMunicipioIncidencia)},
    {"MunicipioPrestacaoServico", QV_NF(Servico.MunicipioPrestacaoServico)},
    {"ValorTotalRecebido", QV_NF(Servico.ValorTotalRecebido)},
    {"ResponsavelRetencao", QV_NF(Servico.ResponsavelRetencao), fiPadrao, riPreenchido},
    {"CodigoNBS", QV_NF(Servico.CodigoNBS), fiPadrao, riPreenchido},
    {"CodigoPais", QV_NF(Servico.CodigoPais), fiPadrao, riPreenchido},
    {"ExigibilidadeISS", QV_NF(Servico.ExigibilidadeISS), fiPadrao, riPreenchido},
    {"NumeroProcesso", QV_NF(Servico.NumeroProcesso), fiPadrao, riPreenchido},
    {"InfAdicional", QV_NF(Servico.InfAdicional), fiPadrao, riPreenchido},
};

// These rows work on one item, not on the invoice, hence their own accessor macro. None is
// conditional, so each item section written carries the full set of keys, zeros and empty texts
// included.
const TLinhaIni<TItemServicoCollectionItem> kItem[] = {
    {"Descricao", QV_ITEM(Descricao), fiUmaLinha},
    {"ItemListaServico", QV_ITEM(ItemListaServico)},
    {"xItemListaServico", QV_ITEM(xItemListaServico)},
    {"Quantidade", QV_ITEM(Quantidade)},
    {"ValorUnitario", QV_ITEM(ValorUnitario)},
    {"ValorIss", QV_ITEM(ValorISS)},
    {"Aliquota", QV_ITEM(Aliquota)},
    {"BaseCalculo", QV_ITEM(BaseCalculo)},
    {"ValorTotal", QV_ITEM(ValorTotal)},
};

// Every value as the invoice holds it: no derived value is computed on reading, and
// the rate keeps its own scale (0.05 stays 0.05).
const TLinha kValores[] = {
    {"ValorServicos", QV_NF(Servico.Valores.ValorServicos)},
    {"ValorDeducoes", QV_NF(Servico.Valores.ValorDeducoes)},
    {"ValorPis", QV_NF(Servico.Valores.ValorPis)},
    {"ValorCofins", QV_NF(Servico.Valores.ValorCofins)},
    {"ValorInss", QV_NF(Servico.Valores.ValorInss)},
    {"ValorIr", QV_NF(Servico.Valores.ValorIr)},
    {"ValorCsll", QV_NF(Servico.Valores.ValorCsll)},
    {"ISSRetido", QV_NF(Servico.Valores.IssRetido)},
    {"OutrasRetencoes", QV_NF(Servico.Valores.OutrasRetencoes)},
    {"BaseCalculo", QV_NF(Servico.Valores.BaseCalculo)},
    {"Aliquota", QV_NF(Servico.Valores.Aliquota)},
    {"ValorIss", QV_NF(Servico.Valores.ValorIss)},
    {"ValorIssRetido", QV_NF(Servico.Valores.ValorIssRetido)},
    {"ValorLiquidoNfse", QV_NF(Servico.Valores.ValorLiquidoNfse)},
    {"ValorTotalNotaFiscal", QV_NF(Servico.Valores.ValorTotalNotaFiscal)},
    {"ValorTotalTributos", QV_NF(Servico.Valores.ValorTotalTributos)},
    {"RetencoesFederais", QV_NF(Servico.Valores.RetencoesFederais)},
    {"IrrfIndenizacao", QV_NF(Servico.Valores.IrrfIndenizacao), fiPadrao, riPreenchido},
    {"AliquotaPis", QV_NF(Servico.Valores.AliquotaPis), fiPadrao, riPreenchido},
    {"RetidoPis", QV_NF(Servico.Valores.RetidoPis), fiPadrao, riPreenchido},
    {"AliquotaCofins", QV_NF(Servico.Valores.AliquotaCofins), fiPadrao, riPreenchido},
    {"RetidoCofins", QV_NF(Servico.Valores.RetidoCofins), fiPadrao, riPreenchido},
    {"AliquotaInss", QV_NF(Servico.Valores.AliquotaInss), fiPadrao, riPreenchido},
    {"RetidoInss", QV_NF(Servico.Valores.RetidoInss), fiPadrao, riPreenchido},
    {"AliquotaIr", QV_NF(Servico.Valores.AliquotaIr), fiPadrao, riPreenchido},
    {"RetidoIr", QV_NF(Servico.Valores.RetidoIr), fiPadrao, riPreenchido},
    {"AliquotaCsll", QV_NF(Servico.Valores.AliquotaCsll), fiPadrao, riPreenchido},
    {"RetidoCsll", QV_NF(Servico.Valores.RetidoCsll), fiPadrao, riPreenchido},
    {"AliquotaCpp", QV_NF(Servico.Valores.AliquotaCpp), fiPadrao, riPreenchido},
    {"RetidoCpp", QV_NF(Servico.Valores.RetidoCpp), fiPadrao, riPreenchido},
    {"ValorCpp", QV_NF(Servico.Valores.ValorCpp), fiPadrao, riPreenchido},
    {"ValorTaxaTurismo", QV_NF(Servico.Valores.ValorTaxaTurismo), fiPadrao, riPreenchido},
    {"QtdeDiaria", QV_NF(Servico.Valores.QtdeDiaria), fiPadrao, riPreenchido},
    {"DescontoIncondicionado", QV_NF(Servico.Valores.DescontoIncondicionado), fiPadrao, riPreenchido},
    {"DescontoCondicionado", QV_NF(Servico.Valores.DescontoCondicionado), fiPadrao, riPreenchido},
    {"ValorTotalRecebido", QV_NF(Servico.Valores.ValorTotalRecebido), fiPadrao, riPreenchido},
};

const TLinha kOrgaoGerador[] = {
    {"CodigoMunicipio", QV_NF(OrgaoGerador.CodigoMunicipio)},
    {"UF", QV_NF(OrgaoGerador.Uf)},
};

#undef QV_NF
#undef QV_ITEM

// After the name and rows, the flags are Opcional and LidaSempre in that order. Without flags, a
// section is written for each invoice, filled or not, and read only when present.
const TTabelaIni<TNFSe> sIdentificacaoNFSe{"IdentificacaoNFSe", kIdentificacaoNFSe};
// Not optional but always read: the RPS fields end up defined even when the INI has no such
// section.
const TTabelaIni<TNFSe> sIdentificacaoRps{"IdentificacaoRps", kIdentificacaoRps, false, true};
const TTabelaIni<TNFSe> sRpsSubstituido{"RpsSubstituido", kRpsSubstituido, true};
const TTabelaIni<TNFSe> sNFSeCancelamento{"NFSeCancelamento", kNFSeCancelamento, true};
const TTabelaIni<TNFSe> sPrestador{"Prestador", kPrestador};
const TTabelaIni<TNFSe> sTomador{"Tomador", kTomador};
const TTabelaIni<TNFSe> sIntermediario{"Intermediario", kIntermediario, true};
const TTabelaIni<TNFSe> sConstrucaoCivil{"ConstrucaoCivil", kConstrucaoCivil, true};
const TTabelaIni<TNFSe> sServico{"Servico", kServico};
// The name given here is not used as a section name, because both Item methods pass the numbered
// one. Without the Opcional flag, an item left empty still gets its section, so the numbering
// shows no gap on its account.
const TTabelaIni<TItemServicoCollectionItem> sItem{"Itens", kItem};
const TTabelaIni<TNFSe> sValores{"Valores", kValores};
const TTabelaIni<TNFSe> sOrgaoGerador{"OrgaoGerador", kOrgaoGerador, true};

}  // namespace

// ---------------------------------------------------------------------------
// Writing

TEscritorIniABRASF::TEscritorIniABRASF(const TNFSeWClass& W, IVexaNFSeXProvider& Provedor, const TNFSe& NFSe,
                                       TMemIniFile& Ini, std::string& Secao)
    : w_(W), p_(Provedor), n_(NFSe), ini_(Ini), s_(Secao) {}

// The Secao parameter is a table, not a name; the section name comes from the table. The braces
// build the TContextoEscrita that lives for the call.
#define QV_ESCREVER(Metodo, Secao) \
  void TEscritorIniABRASF::Metodo() { EscreverSecao({w_, p_, ini_}, s_, Secao, n_); }

void TEscritorIniABRASF::IdentificacaoNFSe() {
  // EscreverSecao sets the name too, but "TipoXML" is written before that call and already needs
  // it.
  s_ = sIdentificacaoNFSe.Nome;
  // Any type other than txmlRPS is marked "NFSE". The table rows follow in both cases, but the
  // reader skips them for an RPS.
  ini_.WriteString(s_, "TipoXML", n_.tpXML == txmlRPS ? "RPS" : "NFSE");
  EscreverSecao({w_, p_, ini_}, s_, sIdentificacaoNFSe, n_);
}
QV_ESCREVER(IdentificacaoRps, sIdentificacaoRps)
QV_ESCREVER(RpsSubstituido, sRpsSubstituido)
QV_ESCREVER(NFSeCancelamento, sNFSeCancelamento)
QV_ESCREVER(Prestador, sPrestador)
QV_ESCREVER(Tomador, sTomador)
QV_ESCREVER(Intermediario, sIntermediario)
QV_ESCREVER(ConstrucaoCivil, sConstrucaoCivil)
QV_ESCREVER(Servico, sServico)
QV_ESCREVER(Valores, sValores)
QV_ESCREVER(OrgaoGerador, sOrgaoGerador)

#undef QV_ESCREVER

void TEscritorIniABRASF::Item(int NumeroItem, const TItemServicoCollectionItem& AItem) {
  // The number is taken as given, and using one twice would write both items to the same section,
  // so the caller must count them.
  EscreverSecao({w_, p_, ini_}, s_, sItem, AItem, NomeSecaoItensABRASF(NumeroItem));
}

// ---------------------------------------------------------------------------
// Reading

TLeitorIniABRASF::TLeitorIniABRASF(const TMemIniFile& Ini, IVexaNFSeXProvider& Provedor, TNFSe& NFSe)
    : ini_(Ini), p_(Provedor), n_(NFSe), quebra_(Provedor.GetConfigGeral().QuebradeLinha) {}

// quebra_ is the reader's own copy, taken at construction: a later change to the provider's
// line-break setting does not reach a reader that already exists.
#define QV_LER(Metodo, Secao) \
  void TLeitorIniABRASF::Metodo() { LerSecao({ini_, p_, quebra_}, Secao, n_); }

void TLeitorIniABRASF::IdentificacaoNFSe() {
  const std::string s = sIdentificacaoNFSe.Nome;
  // Without the section, tpXML keeps the value it had, unlike a section without a valid mark,
  // which sets it to RPS.
  if (!ini_.SectionExists(s)) return;
  // Only the writers' own mark, letter case included, makes the text an NFS-e.
  if (ini_.ReadString(s, "TipoXML", "") != "NFSE") {
    // With "TipoXML=nfse" or no such key, the invoice becomes an RPS and the other keys, such as
    // "Numero", are ignored, leaving the NFS-e fields untouched.
    n_.tpXML = txmlRPS;
    return;
  }
  n_.tpXML = txmlNFSe;
  LerSecao({ini_, p_, quebra_}, sIdentificacaoNFSe, n_);
}
QV_LER(IdentificacaoRps, sIdentificacaoRps)
QV_LER(RpsSubstituido, sRpsSubstituido)
QV_LER(NFSeCancelamento, sNFSeCancelamento)
QV_LER(Prestador, sPrestador)
QV_LER(Tomador, sTomador)
QV_LER(Intermediario, sIntermediario)
QV_LER(ConstrucaoCivil, sConstrucaoCivil)
QV_LER(Servico, sServico)
QV_LER(Valores, sValores)
QV_LER(OrgaoGerador, sOrgaoGerador)

#undef QV_LER

TItemServicoCollectionItem* TLeitorIniABRASF::Item(int NumeroItem) {
  const std::string nome = NomeSecaoItensABRASF(NumeroItem);
  // Checked before New, so asking for an item that is not there does not leave an empty one in the
  // service.
  if (!ini_.SectionExists(nome)) return nullptr;
  // Each successful call appends, so reading the same number twice gives two items. Fields without
  // a row in kItem keep what New gave them, for the caller to fill through the returned pointer.
  TItemServicoCollectionItem* it = n_.Servico.ItemServico.New();
  LerSecao({ini_, p_, quebra_}, sItem, *it, nome);
  return it;
}

}  // namespace vexa
