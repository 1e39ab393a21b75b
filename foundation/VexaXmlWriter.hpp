// Base of every XML writer: builds one document element by element. AddNode turns one
// typed field value into one element, applying the field's occurrence rule, length
// limits and format, and records each problem as an alert line instead of failing.
//
// Length limits: a value shorter than min gets an alert that repeats it ("Tamanho menor
// que o mínimo permitido [<value>]"); one longer than max gets an alert naming the limit
// and its size, not the value ("Tamanho maior que o máximo permitido [<max> caracteres;
// informados <n>]"), or, when the options say the layout refuses it (TamanhoExcedido =
// teErro), a line of ListaDeErros naming the field and the limit. A layout that cuts a
// long field says so where it writes it (AddNodeCortado).
//
// Occurrence rule (`ocorrencias`): below 0 the field is skipped; 1 it is required (an
// empty value still gives an empty element, and with min above 0 the alert "Nenhum
// valor informado"); 0 or any other positive value it is optional (an empty value gives
// no element). Integers and decimals count zero as empty only when optional, so a
// required zero amount is written as "0.00".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaDFe.Conversao.hpp"
#include "VexaXmlBase.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

// What AddNode does with a value longer than its field's maximum.
enum TVexaTamanhoExcedido : std::uint8_t {
  teAlerta,  // written whole, with the alert "Tamanho maior que o máximo permitido"
  teErro,    // written whole, and recorded in ListaDeErros: the layout does not take it
};

class TVexaXmlWriterOptions {
public:
  virtual ~TVexaXmlWriterOptions() = default;

  // Decimal separator of the decimal types.
  char DecimalChar = '.';
  // Check and record alerts only: AddNode then gives no element.
  bool SomenteValidar = false;
  // Runs of blanks collapse to one blank in filtered text.
  bool RetirarEspacos = true;
  // Accents removed from filtered text.
  bool RetirarAcentos = true;
  // Carried for the layers above.
  bool IdentarXML = false;
  // Whole decimal values are written without decimals.
  bool SuprimirDecimais = false;
  // Template of an alert line: %TAG%, %ID%, %MSG% and %DESCRICAO% are replaced when the
  // alert is recorded, %TAGNIVEL% by CompletarAlertas.
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
  // Replaces each line break in filtered text.
  std::string QuebraLinha = ";";
  // A value longer than its field's maximum: an alert, or an error of the writer.
  TVexaTamanhoExcedido TamanhoExcedido = teAlerta;
};

class TVexaXmlWriter {
public:
  // The document starts without root and with the options [xmlNoDecl, xmlNoEmpty].
  TVexaXmlWriter();
  virtual ~TVexaXmlWriter();
  TVexaXmlWriter(const TVexaXmlWriter&) = delete;
  TVexaXmlWriter& operator=(const TVexaXmlWriter&) = delete;

  // Alert lines in the order recorded.
  std::vector<std::string> ListaDeAlertas;
  // Field values the layout does not take (TamanhoExcedido = teErro), one line each:
  // "%TAGNIVEL%<TAG> (<Descricao>): Tamanho maior que o máximo permitido (<max>
  // caracteres; informados <n>)". A document with errors is not to be sent.
  std::vector<std::string> ListaDeErros;
  // Default element prefix ("" for none): elements are named PrefixoPadrao + ":" + name.
  std::string PrefixoPadrao;

  TVexaXmlDocument& Document() { return *FDocument; }
  const TVexaXmlDocument& Document() const { return *FDocument; }
  // The options, made by CreateOptions on first use.
  TVexaXmlWriterOptions& Opcoes();

  // A new unattached element of the document, named with PrefixoPadrao when it is set.
  virtual std::unique_ptr<TVexaXmlNode> CreateElement(std::string_view AName, std::string_view ANamespace = "",
                                                      std::string_view APrefixNamespace = "");
  // One typed element, not attached; nullptr when the occurrence rule gives none or in
  // SomenteValidar mode. Dates, times and Booleans that cannot be converted raise
  // EConvertError. An integer (tcInt, tcInt64) is written as the number stated, however
  // many its digits (without leading zeros; nothing stated is 0), and a value that
  // states no integer ("12A", "2,5", "$1F") raises EVexaValorForaDoCampo naming the
  // field, as a decimal too large does: no field is written with a number other than
  // the one given. Atributo is 'name="value"', set on a non-empty element.
  virtual std::unique_ptr<TVexaXmlNode> AddNode(TVexaTipoCampo Tipo, std::string_view ID, std::string_view TAG,
                                                int16_t min, int16_t max, int16_t ocorrencias,
                                                const TVexaVariant& valor, std::string_view Descricao = "",
                                                bool ParseTextoXML = true, std::string_view Atributo = "");
  // AddNode of a field whose maximum the layout holds to whatever TamanhoExcedido says
  // (a number the service keeps in a field of that size): a longer value is a line of
  // ListaDeErros naming the field and the limit, as under teErro.
  std::unique_ptr<TVexaXmlNode> AddNodeLimitado(TVexaTipoCampo Tipo, std::string_view ID, std::string_view TAG,
                                                int16_t min, int16_t max, int16_t ocorrencias,
                                                const TVexaVariant& valor, std::string_view Descricao = "");
  // Text is always written as text: a value holding "<![CDATA[" is escaped like any
  // other. A writer that wants a text field in a CDATA section asks for it here: the
  // same checks and alerts as a tcStr field, the (filtered) text in CDATA.
  std::unique_ptr<TVexaXmlNode> AddNodeCDATA(std::string_view ID, std::string_view TAG, int16_t min, int16_t max,
                                             int16_t ocorrencias, const std::string& valor,
                                             std::string_view Descricao = "", bool ParseTextoXML = true);
  // A text field that the layout cuts to its maximum: the (filtered) text cut to max
  // characters, with the alert "Tamanho maior que o máximo permitido: cortado em <max>
  // caracteres (informados <n>)" when it was longer; otherwise as AddNode of tcStr.
  std::unique_ptr<TVexaXmlNode> AddNodeCortado(std::string_view ID, std::string_view TAG, int16_t min, int16_t max,
                                               int16_t ocorrencias, const std::string& valor,
                                               std::string_view Descricao = "");
  // The alert of a text a layout cut to its maximum: "Tamanho maior que o máximo
  // permitido: cortado em <max> caracteres (informados <n>)"; nothing when ATamanho is
  // within AMaximo. For the layouts that are not XML too (positional files).
  void AlertarCorte(std::string_view ID, std::string_view TAG, std::string_view Descricao, int AMaximo,
                    int ATamanho);
  // A "CPF" element (1 to 11 letters and digits) or a "CNPJ" element (none or more
  // than 11), zero-filled with PreencheZeros, with "Conteúdo inválido" alerts for a
  // number that does not check.
  std::unique_ptr<TVexaXmlNode> AddNodeCNPJCPF(std::string_view id1, std::string_view id2, std::string_view CNPJCPF,
                                               bool obrigatorio = true, bool PreencheZeros = true);
  // Formats one alert with FormatoAlerta and records it; a blank alert records nothing.
  void wAlerta(std::string_view ID, std::string_view TAG, std::string_view Descricao, std::string_view Alerta);
  // Fills "%TAGNIVEL%" in the lines of ListaDeAlertas and ListaDeErros, once the
  // document is complete: a line of a field whose element is in Document gets the path
  // of the element's ancestors, as "<DPS><infDPS>" in an alert and "DPS/infDPS/" in an
  // error; every other line an empty text.
  void CompletarAlertas();
  virtual std::string ObterNomeArquivo() { return {}; }

  // Supplied by the descendant: its options object.
  virtual std::unique_ptr<TVexaXmlWriterOptions> CreateOptions() = 0;
  // Supplied by the descendant: builds the whole document.
  virtual bool GerarXml() = 0;

private:
  std::unique_ptr<TVexaXmlDocument> FDocument;
  std::unique_ptr<TVexaXmlWriterOptions> FOpcoes;

  // A line recorded for a field whose element bears Marca, until CompletarAlertas.
  struct TLinhaDoCampo {
    bool Erro;
    size_t Indice;
    std::string Texto;
    uint32_t Marca;
  };
  std::vector<TLinhaDoCampo> FLinhasDosCampos;
  uint32_t FUltimaMarca = 0;
  // Ties the lines recorded since AlertasAntes / ErrosAntes to ANode (nothing for nullptr).
  void MarcarLinhas(TVexaXmlNode* ANode, size_t AlertasAntes, size_t ErrosAntes);
};

}  // namespace vexa
