// Writer of the DPS, the service declaration of the national NFS-e standard:
//   DPS (versao, namespace of the provider's lot element) / infDPS (Id = "DPS" + key)
//     / identification, subst, prest, toma, interm, serv, valores, IBSCBS
// of one invoice. The national provider makes one writer per invoice; the owner gives
// the namespace (ConfigMsgDados().LoteRps().xmlns), the identifier attribute and the
// line-break text (ConfigGeral()) and the special-regime codes
// (RegimeEspecialTributacaoToStr).
//
// Problems in the values never stop the writer: short values, missing values and check
// digits become lines of ListaDeAlertas, a value longer than the maximum of the official
// schemas (the lengths the writer declares) a line of ListaDeErros, and the document is
// complete anyway. A party the invoice identifies
// (taker and intermediary, by name, CPF/CNPJ or NIF) is always written; the provider
// refuses, before building, one whose name is missing (ConteudoForaDoLeiaute).
//
// Layout versions. Version 1.00 follows the official 1.00 schema where the later
// revision renamed or moved elements: the event is "desc" / "id", and the municipal
// taxation is ordered tribISSQN, cPaisResult, BM (with its kind tpBM), exigSusp,
// tpImunidade, pAliq, tpRetISSQN. Later versions write "xNome" / "idAtvEvt" and the
// order tribISSQN, cPaisResult, tpImunidade, exigSusp, BM (without tpBM),
// tpRetISSQN, pAliq.
// Each version has groups the other lacks: only 1.01 has "cMotivoEmisTI" and the
// IBS/CBS group, only 1.00 the lease of public ways ("lsadppu") and the toll road
// ("explRod"); in 1.01 a construction work's "inscImobFisc" goes beside its code or
// address, in 1.00 instead of them. The writer never writes an element its version
// lacks: what the invoice states that its version cannot carry is listed by
// ConteudoForaDoLeiaute (and given as alerts), and the provider refuses such an
// invoice before anything is signed or sent.
//
// Every group writer returns its element, or nullptr when the group is not written;
// callers append the result unconditionally.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

struct TIdentificacao;
struct TEndereco;
struct TContato;
struct TInfoPessoa;
struct TValores;
class TMemIniFile;

class TNFSeW_PadraoNacional : public TNFSeWClass {
public:
  explicit TNFSeW_PadraoNacional(IVexaNFSeXProviderPtr AOwner);
  ~TNFSeW_PadraoNacional() override;

  // Writes the whole document into Document() (Configuracao run, alerts and document
  // cleared first) and sets NFSe->InfID.ID; true. Raises EVexaNFSeException without
  // an invoice or a provider; a code conversion that fails raises its own error.
  bool GerarXml() override;

  // The 42-character DPS key: municipality (7, zero-filled, cut to 7), inscription
  // kind ("1" for a CPF, exactly 11 digits, else "2"), the letters and digits of
  // ACNPJCPF (14, zero-filled, cut to 14; a CNPJ with letters keeps them, so the key
  // never names another CNPJ), series (5) and the number as nDPS writes it (15), both
  // trimmed and zero-filled (cut when longer: the provider refuses such a DPS first).
  static std::string GerarChaveDPS(std::string_view AcMun, std::string_view ACNPJCPF, std::string_view ASerie,
                                   std::string_view ANumero);
  // The invoice's DPS key (GerarChaveDPS of its provider's municipality and document and
  // its series and number) and the Id the writer gives its "infDPS": "DPS" + that key.
  static std::string ChaveDPS(const TNFSe& ANFSe);
  static std::string IdDPS(const TNFSe& ANFSe);
  // The DPS number as "nDPS" carries it: trimmed, and without leading zeros when it is
  // all digits (the schema's pattern [1-9][0-9]{0,14}); anything else as given.
  static std::string NumeroDPS(std::string_view ANumero);
  // The elements a party states, in the DPS's names: "xNome", "CNPJ/CPF", "NIF",
  // "cNaoNIF" (other than 0, not informed), "CAEPF", "IM", "end" (an address that names
  // a place, when Endereco is given: EnderecoInformado), "fone", "email".
  static std::vector<std::string> DadosDaPessoa(const TIdentificacao& Identificacao, const std::string& RazaoSocial,
                                                const TContato& Contato, const TEndereco* Endereco = nullptr);
  // Whether the invoice states anything of a party (DadosDaPessoa, its address
  // included). Such a taker or intermediary is written ("toma", "interm"), never left
  // out; without its name the provider refuses it (ConteudoForaDoLeiaute).
  static bool PessoaIdentificada(const TIdentificacao& Identificacao, const std::string& RazaoSocial,
                                 const TContato& Contato, const TEndereco* Endereco = nullptr);
  // Whether an address names a place: its street, district, CEP, city name or a
  // municipality code (not 0) is filled. A number, UF or country alone does not (callers
  // fill them in for a taker nobody identified).
  static bool EnderecoInformado(const TEndereco& Endereco);
  // Whether a party's address names no place: no municipality, no country, and nothing
  // that marks it abroad (Exterior, the UF "EX"). Its "end" then has neither "endNac" nor
  // "endExt", which only version 1.00 takes.
  static bool EnderecoSemLocal(const TEndereco& Endereco, bool Exterior);

  // A service description as "xDescServ" carries it: the component's line-break marker
  // AMarca and every line break (CR LF, CR, LF) made the provider's break text AQuebra
  // (QuebraDeLinhaPadraoNacional), then filtered as the writer filters every text
  // (accents and repeated blanks removed as ARetirarAcentos and ARetirarEspacos say,
  // trimmed). The schema's 2000 characters limit this text.
  static std::string DescricaoDaDps(std::string_view ADescricao, std::string_view AMarca, std::string_view AQuebra,
                                    bool ARetirarAcentos, bool ARetirarEspacos);

  // The layout versions of the national standard: 1.00 and 1.01.
  static bool VersaoDoLeiaute(TVersaoNFSe Versao);
  // Whether a party's address ("end" of prest, toma, interm, fornec) is abroad: no
  // municipality, the municipality code for abroad 9999999, the UF "EX", or Exterior
  // (the taker's TomadorExterior). A Brazilian municipality code stands over the country.
  static bool EnderecoPessoaNoExterior(const TEndereco& Endereco, bool Exterior = false);
  // What the invoice states that a DPS of the writer's version cannot carry, one line
  // each, "<element>: <reason>": a version that is not the national standard's, a DPS
  // number of more than 15 digits (its key would name another DPS), a taker or an
  // intermediary stated without its name (xNome is required wherever toma or interm is),
  // in 1.01 an address of a party written with its street but without municipality or
  // country, the values the service refuses (ValoresForaDoEsquema)
  // and, naming the version, the IBS/CBS group and cMotivoEmisTI in 1.00, lsadppu and
  // explRod in 1.01, a construction work with only its inscImobFisc in 1.01, a special
  // regime without a code of the version; a required code of a group written that the
  // invoice does not state, or whose value has no code in the version (CodigosDoGrupo);
  // a party given by its address alone (toma, interm), an IBS/CBS recipient ("dest")
  // stated without its name or with an address that names no place, a party's address
  // abroad without its country ("<group>/end/endExt/cPais", never written "ZZ").
  // Empty when the invoice fits its version. Needs NFSe and the provider.
  std::vector<std::string> ConteudoForaDoLeiaute() const;
  // What the invoice states of a party that the layout has no room for and that the
  // DPS therefore does not carry, one alert line each, "<element>: <reason>": the
  // state registration (IE) and the foreign document (DocEstrangeiro) of the taker and
  // of the intermediary, and their NIF beside a CPF/CNPJ (the layout takes one of
  // them). GerarXml gives them as alerts; nothing is refused for them.
  std::vector<std::string> ConteudoNaoLevado() const;
  // The paths ("infDPS/toma/end/endNac/CEP") of the elements of a DPS text that hold
  // nothing, neither an element nor text: no type of the national schemas takes an
  // empty value, nor a group no children. A text that is not XML raises.
  static std::vector<std::string> ElementosSemValor(const std::string& Xml);
  // The CNPJ and CPF elements of a DPS text that hold other than digits, while the
  // version's schemas take digits only (CNPJComLetrasAceito), one line each:
  // "<path>: <reason> [<value>]" ("infDPS/toma/CNPJ: ..."). A text that is not XML raises.
  static std::vector<std::string> DocumentosComLetras(const std::string& Xml, TVersaoNFSe Versao);
  // Both of the above on one reading of the DPS text: the elements without value into
  // AVazios and the CNPJ/CPF with letters into ALetras (either may be nullptr, and is
  // then not looked for). A text that is not XML raises.
  static void ConferirDPS(const std::string& Xml, TVersaoNFSe Versao, std::vector<std::string>* AVazios,
                          std::vector<std::string>* ALetras);

  // ---- Identification and parties
  std::unique_ptr<TVexaXmlNode> GerarXMLInfDps();
  std::unique_ptr<TVexaXmlNode> GerarXMLSubstituicao();
  std::unique_ptr<TVexaXmlNode> GerarXMLPrestador();
  std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoPrestador();
  std::unique_ptr<TVexaXmlNode> GerarXMLRegimeTributacaoPrestador();
  std::unique_ptr<TVexaXmlNode> GerarXMLTomador();
  std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoTomador();
  std::unique_ptr<TVexaXmlNode> GerarXMLIntermediario();
  std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoIntermediario();
  // The "end" of a party: nothing of a place when the address names none
  // (EnderecoSemLocal), "endExt" (cPais, cEndPost, xCidade, xEstProvReg) when it is
  // abroad (EnderecoPessoaNoExterior with Exterior), else "endNac" (cMun, CEP), which in
  // version 1.00 with ExigirCEP is left out without a CEP; then the street.
  std::unique_ptr<TVexaXmlNode> GerarXMLEndereco(const TEndereco& Endereco, bool ExigirCEP = false,
                                                 bool Exterior = false);
  std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoNacional(const TEndereco& Endereco);
  std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoExterior(const TEndereco& Endereco);

  // ---- Service
  std::unique_ptr<TVexaXmlNode> GerarXMLServico();
  std::unique_ptr<TVexaXmlNode> GerarXMLLocalPrestacao();
  std::unique_ptr<TVexaXmlNode> GerarXMLCodigoServico();
  std::unique_ptr<TVexaXmlNode> GerarXMLComercioExterior();
  std::unique_ptr<TVexaXmlNode> GerarXMLLocacaoSubLocacao();
  std::unique_ptr<TVexaXmlNode> GerarXMLObra();
  std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoObra();
  std::unique_ptr<TVexaXmlNode> GerarXMLAtividadeEvento();
  std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoEvento();
  std::unique_ptr<TVexaXmlNode> GerarXMLExploracaoRodoviaria();
  std::unique_ptr<TVexaXmlNode> GerarXMLInformacoesComplementares();
  // The "end" of a place of service (construction work, event): "CEP" or, for a place
  // abroad, "endExt" without country (cEndPost, xCidade, xEstProvReg); then the
  // street. A place is abroad when its country is set and is not Brazil (1058), or,
  // without country, when its UF is filled and is none of the 27 states.
  std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoLocal(const TEndereco& Endereco);
  static bool EnderecoLocalNoExterior(const TEndereco& Endereco);

  // ---- Values and taxes
  std::unique_ptr<TVexaXmlNode> GerarXMLValores();
  std::unique_ptr<TVexaXmlNode> GerarXMLServicoPrestado();
  std::unique_ptr<TVexaXmlNode> GerarXMLDescontos();
  std::unique_ptr<TVexaXmlNode> GerarXMLDeducoes();
  // Whether "vDedRed" carries the deduction documents: the deduction is stated neither
  // as a rate ("pDR") nor as an amount ("vDR"), which stand in their place. Only written
  // documents (and their suppliers) are checked.
  static bool DocumentosDeducaoEscritos(const TValores& Valores);
  std::unique_ptr<TVexaXmlNode> GerarXMLDocDeducoes();
  // One "docDedRed" per deduction document, in list order.
  std::vector<std::unique_ptr<TVexaXmlNode>> GerarXMLListaDocDeducoes();
  std::unique_ptr<TVexaXmlNode> GerarXMLNFSeMunicipio(int Item);
  std::unique_ptr<TVexaXmlNode> GerarXMLNFNFS(int Item);
  std::unique_ptr<TVexaXmlNode> GerarXMLFornecedor(int Item);
  std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoFornecedor(int Item);
  std::unique_ptr<TVexaXmlNode> GerarXMLTributacao();
  std::unique_ptr<TVexaXmlNode> GerarXMLTributacaoMunicipal();
  std::unique_ptr<TVexaXmlNode> GerarXMLBeneficioMunicipal();
  std::unique_ptr<TVexaXmlNode> GerarXMLExigibilidadeSuspensa();
  std::unique_ptr<TVexaXmlNode> GerarXMLTributacaoFederal();
  std::unique_ptr<TVexaXmlNode> GerarXMLTributacaoOutrosPisCofins();
  std::unique_ptr<TVexaXmlNode> GerarXMLTotalTributos();
  std::unique_ptr<TVexaXmlNode> GerarXMLValorTotalTributos();
  std::unique_ptr<TVexaXmlNode> GerarXMLPercentualTotalTributos();

  // ---- INI form of the DPS and of the NFS-e (the national form takes the place of
  // the core's RPS INI form for this provider). Every section of the form is written,
  // empty keys included: texts with their line breaks as the provider's "|", integers
  // in decimal, amounts in the library's fixed profile (1500,5), dates dd/mm/yyyy and
  // date-times yyyy-mm-ddThh:nn:ss (a date that is not set is written empty). Lines
  // end with CR LF, and there is no blank line. More than 999 deduction documents
  // raise EVexaNFSeException (the section numbering holds three digits).
  // EVexaNFSeException without an invoice or a provider.
  // The DPS form when NFSe->tpXML is txmlRPS, else the NFS-e form.
  std::string GerarIni() override;
  // "IdentificacaoNFSe" with "TipoXML"=RPS only, the DPS sections, the DPS's IBS/CBS.
  std::string GerarIniRps();
  // "IdentificacaoNFSe" with the NFS-e keys, "Emitente", "ValoresNFSe", the DPS
  // sections and IBS/CBS, then the NFS-e's IBS/CBS.
  std::string GerarIniNfse();

  void GerarINIIdentificacaoNFSe(TMemIniFile& AINIRec);
  void GerarINIDadosEmitente(TMemIniFile& AINIRec);
  void GerarINIValoresNFSe(TMemIniFile& AINIRec);
  void GerarINIIdentificacaoRps(TMemIniFile& AINIRec);
  void GerarININFSeSubstituicao(TMemIniFile& AINIRec);
  void GerarINIDadosPrestador(TMemIniFile& AINIRec);
  void GerarINIDadosTomador(TMemIniFile& AINIRec);
  void GerarINIDadosIntermediario(TMemIniFile& AINIRec);
  void GerarINIDadosServico(TMemIniFile& AINIRec);
  void GerarINIComercioExterior(TMemIniFile& AINIRec);
  void GerarINILocacaoSubLocacao(TMemIniFile& AINIRec);
  void GerarINIConstrucaoCivil(TMemIniFile& AINIRec);
  void GerarINIEvento(TMemIniFile& AINIRec);
  void GerarINIRodoviaria(TMemIniFile& AINIRec);
  void GerarINIInformacoesComplementares(TMemIniFile& AINIRec);
  void GerarINIValores(TMemIniFile& AINIRec);
  // One "DocumentosDeducoesNNN" per document, each followed by its supplier's section.
  void GerarINIDocumentosDeducoes(TMemIniFile& AINIRec);
  // "DocumentosDeducoesFornecedorNNN" of document Indice (1 for the first). Besides the
  // identification, address and contact it carries the supplier's name, municipality
  // and country, without which the DPS written again would lose the supplier.
  void GerarINIDocumentosDeducoesFornecedor(TMemIniFile& AINIRec, const TInfoPessoa& Fornecedor, int Indice);
  // "tribMun"; it carries the benefit's kind ("tpBM") and number ("nBM") as well.
  void GerarINIValoresTribMun(TMemIniFile& AINIRec);
  void GerarINIValoresTribFederal(TMemIniFile& AINIRec);
  void GerarINIValoresTotalTrib(TMemIniFile& AINIRec);

private:
  // The sections from "IdentificacaoRps" to "totTrib", then the DPS's IBS/CBS.
  void GerarINISecoesDPS(TMemIniFile& AINIRec);
  // The keys a party section shares (prest, toma, interm, fornec): ChaveDocumento
  // ("CNPJ" or "CNPJCPF") to "Email".
  void GerarINIPessoa(TMemIniFile& AINIRec, const std::string& Secao, std::string_view ChaveDocumento,
                      const TIdentificacao& Identificacao, const std::string& RazaoSocial,
                      const TEndereco& Endereco, const TContato& Contato);
  // The party block shared by prest, toma, interm and fornec.
  std::unique_ptr<TVexaXmlNode> GerarXMLPessoa(std::string_view Tag, const TIdentificacao& Identificacao,
                                               const std::string& RazaoSocial, std::unique_ptr<TVexaXmlNode> End,
                                               const TContato& Contato, bool NomeObrigatorio);
  // The "end" of toma, interm and fornec: written when the municipality, the country or
  // the street is filled; abroad as EnderecoPessoaNoExterior says (Exterior: marked so).
  std::unique_ptr<TVexaXmlNode> GerarXMLEnderecoPessoa(const TEndereco& Endereco, bool Exterior = false);
  // Version 1.00 of the layout (see the top of this file).
  bool Leiaute100() const;
  // The values the service refuses that no rule of the official schemas states, into AR
  // as ConteudoForaDoLeiaute gives them: an unconditional discount above the service
  // value (both as written, in cents) and, where the IBS/CBS group is written, indDest 1
  // without the recipient ("dest"). What the schemas state (patterns, lengths, codes,
  // occurrences) the provider checks against the schema itself.
  void ValoresForaDoEsquema(std::vector<std::string>& AR) const;
  // The codes of the groups the DPS writes, into AR as ConteudoForaDoLeiaute gives them:
  // a required code the invoice does not state (subst/cMotivo, a deduction document's
  // tpDedRed, exigSusp/tpSusp, the 1.00 BM/tpBM, lsadppu's categ and objeto, explRod's
  // rodagem; the IBS/CBS group's cIndOp, CST and cClassTrib and, with the regular
  // taxation, its cClassTribReg; opSimpNac, tribISSQN and tpRetISSQN, which the model
  // once defaulted, also with the INI section and key that state them: "... (no INI:
  // seção [tribMun], chave tribISSQN)"), and a value that has no code in the version
  // (tribISSQN, tpBM, mdPrestacao: tribISSQNToStr and the like with the version).
  void CodigosDoGrupo(std::vector<std::string>& AR) const;
  // The alert "Conteúdo inválido [<value>]" for Tag when the trimmed value is not all digits.
  void AlertarSeNaoNumerico(std::string_view Tag, std::string_view Valor);
};

}  // namespace vexa
