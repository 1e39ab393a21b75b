// RPS writer of the Agili layout: one "Rps" element, in the layout's namespace, holding
// the declaration "InfDeclaracaoPrestacaoServico" (the provider wraps its content into
// the lot or unit message). No element carries an Id attribute. Coded fields go through
// the provider's conversions (the Agili tables), so most codes are negative numbers,
// which the layout's one-character limits turn into length alerts: alerts, never errors.
//
// The issuer's access key goes into "ChaveDigital" because the layout requires it; it is
// a credential, so it goes as stated (never through the accent filter: the lot's and the
// queries' "ChaveDigital" carry the same key) and no alert ever repeats it.
//
// The invoice also goes out as INI text (GerarIni): the RPS form, or the NFS-e form for
// an issued note, with sections and keys of this family (items in "ItensNNN", their
// partners in "DadosProssionalParceiroNNN", spelled so). Amounts and dates use the
// library's fixed Brazilian profile (1500,5; 31/12/2024 14:05:09) and a line break inside
// a value becomes the provider's line-break text.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "VexaNFSeXGravarXml.hpp"

namespace vexa {

class TNFSeW_Agili : public TNFSeWClass {
public:
  explicit TNFSeW_Agili(IVexaNFSeXProviderPtr AOwner);
  ~TNFSeW_Agili() override;

  // Name of the activity element of layout version 1.00 (catalogue Params
  // "NomeTagAtividadeEconomica"; default "CodigoCnaeAtividadeEconomica").
  std::string FpAtividadeEconomica = "CodigoCnaeAtividadeEconomica";
  // Occurrence switches of the item elements "CodigoCnae" and "ItemLei116": 1, or -1
  // when the catalogue Params "NaoGerarTag" names them (letter case ignored).
  int FpNrOcorrCodigoCnae = 1;
  int FpNrOcorrItemLei116 = 1;

  // The base defaults, then the switches above from the catalogue Params.
  void Configuracao() override;
  // The RPS document; alerts go to ListaDeAlertas. Sets NFSe->InfID.ID to the digits of
  // the RPS number followed by its series. Raises EVexaNFSeException without an invoice
  // or a provider, and the XML layer's exception when the layout namespace is missing.
  bool GerarXml() override;
  // The INI text: the RPS form for an RPS (tpXML txmlRPS), else the NFS-e form.
  std::string GerarIni() override;

  // "99.9.9-9.99" for a code of seven digits; the bare digits otherwise.
  static std::string FormatarCnae(std::string_view Codigo);
  // The service code of an item as the layout's "ItemLei116": its digits as a number,
  // with a '.' before the last two digits when it has more than two ("0107" gives
  // "1.07", "7" gives "7", "" gives "0").
  static std::string FormatarItemLei116(std::string_view CodServ);

  // ---- Element groups, each returning its element (nullptr for a group not written)
  std::unique_ptr<TVexaXmlNode> GerarInfDeclaracaoPrestacaoServico();
  std::unique_ptr<TVexaXmlNode> GerarIdentificacaoPrestador();
  std::unique_ptr<TVexaXmlNode> GerarRps();
  std::unique_ptr<TVexaXmlNode> GerarIdentificacaoRps();
  std::unique_ptr<TVexaXmlNode> GerarDadosTomador();
  std::unique_ptr<TVexaXmlNode> GerarIdentificacaoTomador();
  std::unique_ptr<TVexaXmlNode> GerarEndereco();
  std::unique_ptr<TVexaXmlNode> GerarEnderecoExterior();
  std::unique_ptr<TVexaXmlNode> GerarMunicipio();
  std::unique_ptr<TVexaXmlNode> GerarPais();
  std::unique_ptr<TVexaXmlNode> GerarContato();
  std::unique_ptr<TVexaXmlNode> GerarIntermediario();
  std::unique_ptr<TVexaXmlNode> GerarIdentificacaoIntermediario();
  std::unique_ptr<TVexaXmlNode> GerarConstrucaoCivil();
  std::unique_ptr<TVexaXmlNode> GerarRegimeEspecialTributacao();
  std::unique_ptr<TVexaXmlNode> GerarResponsavelISSQN();
  // The activity element(s) of the layout version (none from version 1.02 on).
  std::vector<std::unique_ptr<TVexaXmlNode>> GerarAtividadeEconomica();
  std::unique_ptr<TVexaXmlNode> GerarExigibilidadeISSQN();
  std::unique_ptr<TVexaXmlNode> GerarMunicipioIncidencia();
  std::unique_ptr<TVexaXmlNode> GerarListaServico();
  // One "DadosServico" per service item, in order.
  std::vector<std::unique_ptr<TVexaXmlNode>> GerarDadosServico();
  std::unique_ptr<TVexaXmlNode> GerarDadosProfissionalParceiro(int Indice);
  std::unique_ptr<TVexaXmlNode> GerarIdentificacaoProfissionalParceiro(int Indice);

  // ---- INI form (each section writes into AINIRec)
  void GerarIniRps(TMemIniFile& AINIRec);
  void GerarIniNfse(TMemIniFile& AINIRec);
  void GerarINIIdentificacaoNFSe(TMemIniFile& AINIRec);
  void GerarINIIdentificacaoPrestador(TMemIniFile& AINIRec);
  void GerarINIIdentificacaoRps(TMemIniFile& AINIRec);
  void GerarINIDadosTomador(TMemIniFile& AINIRec);
  void GerarINIDadosIntermediario(TMemIniFile& AINIRec);
  void GerarINIConstrucaoCivil(TMemIniFile& AINIRec);
  void GerarINIDadosServico(TMemIniFile& AINIRec);
  void GerarINIDadosValores(TMemIniFile& AINIRec);
  // "ItensNNN" and "DadosProssionalParceiroNNN" of every item; more than 999 items
  // raise EVexaNFSeException (the numbering would repeat).
  void GerarINIListaServico(TMemIniFile& AINIRec);
  void GerarINIDadosProfissionalParceiro(TMemIniFile& AINIRec, const TDadosProfissionalParceiro& DadosParceiro,
                                         int Indice);
  void GerarINIIdentificacaoOrgaoGerador(TMemIniFile& AINIRec);
  void GerarINIDadosPrestador(TMemIniFile& AINIRec);

private:
  // "ChaveDigital": the access key, with length alerts that do not repeat it.
  std::unique_ptr<TVexaXmlNode> GerarChaveDigital();
  // A group "Codigo"/"Descricao" (the description always empty).
  std::unique_ptr<TVexaXmlNode> GerarGrupoCodigo(std::string_view Grupo, const std::string& Codigo);
};

}  // namespace vexa
