// Reader of the JSON invoice form shared by the REST families (Aspec, eISS,
// XTRTecnologia): an issued invoice whose root holds the object "DadosNfse" and an RPS
// whose root holds "DadosNota", read into one TNFSe.
//
// The kind comes from the text: one that holds "DadosNfse" anywhere is read as an
// NFS-e, anything else as an RPS. The text loses its accents first (TiraAcentos).
// Absent or null members read as the empty value of their kind; a group whose object
// is absent leaves its fields as they were. A member that should be an object or an
// array and holds another kind, or a scalar read as a container, raises the JSON
// layer's type error; a text that is not a JSON object raises the JSON layer's parse
// error. The service items of the document are appended to the invoice's.
//
// The members differ in three switches (TOpcoesLerJson): whether the line-break text
// is found ignoring case, whether LerXml copies the kind found into the invoice's
// tpXML, and whether the RPS form fills Servico.xItemListaServico.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "VexaNFSeXLerXml.hpp"

namespace vexa {

class TVexaJSONObject;
class TNFSeWebserviceResponse;
struct TEndereco;
struct TContato;
struct TValores;

struct TIdentificacao;

// The taker's CPF/CNPJ and kind as the JSON invoice form states them ("NrDocumento" and
// "TipoPessoa" of "Tomador"), into AId.CpfCnpj and AId.Tipo: a CPF (11 digits) is a
// person's and a CNPJ (14) a company's whatever "TipoPessoa" says; a number of another
// length is of the kind "TipoPessoa" gives ("J" or "2" a company, anything else a
// person), with the leading zeros a number of that kind has. The number stated is
// kept: a CPF never becomes a CNPJ, and no document stays none. A company is
// tpPJdoMunicipio here (the caller knows its municipality); gives whether a company.
bool LerDocumentoTomadorJson(TIdentificacao& AId, std::string_view ANrDocumento, std::string_view ATipoPessoa);

struct TOpcoesLerJson {
  bool QuebraSemCaixa = false;          // the line-break text found ignoring case
  bool CopiarTipoXml = true;            // LerXml sets NFSe->tpXML to the kind found
  bool PreencherxItemListaServico = true;  // the RPS form fills xItemListaServico
};

class TNFSeRJson : public TNFSeRClass {
public:
  TNFSeRJson(IVexaNFSeXProviderPtr AOwner, TOpcoesLerJson AOpcoes);

  const TOpcoesLerJson& Opcoes() const { return FOpcoes; }

  // Reads Arquivo (left unchanged) into NFSe; true when the document object of the kind
  // found was read, false when the root lacks it. An empty text raises vexa::Exception
  // "Arquivo Json não carregado."; EVexaNFSeException without an invoice.
  bool LerXml() override;

  // ---- The two forms, each given the whole text (tpXML of the reader set first)
  bool LerJsonNfse(const std::string& AJson);
  bool LerJsonRps(const std::string& AJson);

  // ---- Groups, each given the object that holds the named child
  void LerNota(TVexaJSONObject& ANota, bool AFormaRps);
  // Only with a "Cancelamento" object: Situacao from the note's "SituacaoNfse"
  // (0 when not a number); -8 is a normal and -2 a cancelled note (with its "Motivo").
  void LerSituacaoNfse(TVexaJSONObject& ANota);
  void LerIdentificacaoPrestador(TVexaJSONObject& ANota);
  void LerPrestador(TVexaJSONObject& ANota);
  void LerTomador(TVexaJSONObject& ANota);
  void LerEndereco(TVexaJSONObject& AParte, TEndereco& Endereco);
  void LerContato(TVexaJSONObject& AParte, TContato& Contato);
  void LerServicos(TVexaJSONObject& ANota);
  void LerRps(TVexaJSONObject& ANota);

  // Texto with every occurrence of the provider's line-break text turned into CR LF,
  // the text found with or without case as the options say.
  std::string QuebrasDoTexto(const std::string& Texto) const;
  // RetencoesFederais, ValorLiquidoNfse (LiquidoCalculado) and ValorTotalNotaFiscal from
  // the amounts read (ValorIssRetido as the invoice holds it).
  static void DerivarTotais(TValores& V);

private:
  // The amounts of "Valores" and the note's "IssRetido"; nothing without "Valores".
  void LerValores(TVexaJSONObject& ANota);
  TNFSe& Nota() const;

  TOpcoesLerJson FOpcoes;
};

// The link the object states in its member Nome, by the readers' one rule for links
// (TextoDeLink: every "&amp;" read as "&").
std::string LerLink(const TVexaJSONObject& AObjeto, std::string_view Nome);

// The service's error object of the REST families ("Message": "Code", "Message",
// "MessageDev", "Detail", "DetailDev", "DetailError"), when the answer has one, as one
// error item of the response: code = characters 6 to 8 of "Code" (empty when shorter), trimmed;
// description "Message" CR "MessageDev"; correction "Detail" CR "DetailDev" CR the
// "DetailError" texts from the last to the first, each followed by CR; trailing blanks
// and control characters removed. False when the answer has no "Message" object.
bool LerMensagemErroJson(TVexaJSONObject& ARetorno, TNFSeWebserviceResponse& Response);

// ---- Answers of the REST/JSON families

// The frame of their answer steps: an answer of blanks only records X201; any other is
// parsed as a JSON object, AErros records the service's errors, Sucesso becomes "no error
// recorded" and, without errors, ALer reads the root. Any exception on the way (an answer
// that is not a JSON object included) records X215 "Erro ao Ler o Retorno: " + its
// message (the exchange took place: never a connection error) and leaves Sucesso false.
void TratarRetornoJson(TNFSeWebserviceResponse& Response, const std::function<void(TVexaJSONObject&)>& AErros,
                       const std::function<void(TVexaJSONObject&)>& ALer);

// An emission answered from the service's test environment: when AIndicador holds
// "AMBIENTE DE TESTE" the note is no valid note: Sucesso false, NumeroNota emptied,
// DescSituacao "ATENÇÃO! AMBIENTE DE TESTE PARA VALIDAÇÃO DE INTEGRAÇÃO." and an X999
// error with ADescricao and the correction that asks for the issuer's move to production;
// true. False, and nothing changed, otherwise.
bool EmitidaEmAmbienteDeTeste(const std::string& AIndicador, const std::string& ADescricao,
                              TNFSeWebserviceResponse& Response);

// The "DadosNfse" object of an emission answer (nullptr when absent) into the response:
// NumeroNota its "Numero"; a note its "Mensagem" marks as of the test environment fails
// (EmitidaEmAmbienteDeTeste); an answer without NFS-e number records X203 and fails.
void LerEmissaoDadosNfse(TVexaJSONObject* ADadosNfse, TNFSeWebserviceResponse& Response);

// The issued invoice of a query answer (the "DadosNfse" object) into the response:
// NumeroNota "NumeroNfse", SerieNota and NumeroLote the "Rps" object's "Serie" and
// "Numero", Data "DataEmissao" (ISO date-time), Link "LinkNfse" with "&amp;" read as "&",
// Protocolo "CodigoValidacao", Situacao "SituacaoNfse"; situation "2" is "Cancelada" with
// the "Cancelamento" object's "Data" (ISO date) in DataCanc, any other is "Normal".
void LerRespostaDadosNfse(TVexaJSONObject& ADadosNfse, TNFSeWebserviceResponse& Response);

}  // namespace vexa
