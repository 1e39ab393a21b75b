// Part of the unit PadraoNacional.GravarXml: the INI form of a national DPS or NFS-e.

#include "PadraoNacional.GravarXml.hpp"
#include "VexaIniFile.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXIniSecao.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"

namespace vexa {

namespace {

// A date-time as yyyy-mm-ddThh:nn:ss; a date that is not set is empty.
std::string DataHoraIni(TDateTime d) { return d > 0 ? DateTimeTodh(d) : std::string(); }
// A date as dd/mm/yyyy; a date that is not set is empty.
std::string DataIni(TDateTime d) { return d > 0 ? FormatDateBr(d) : std::string(); }

}  // namespace

// Picks the form by the kind of document loaded: txmlRPS gives the DPS alone, and any other tpXML
// value takes the NFS-e path, whose text holds the DPS sections as well.
std::string TNFSeW_PadraoNacional::GerarIni() {
  // The returned provider is not used here; the call is made for its own effect, ahead of the
  // first use of the note.
  ProvedorIni();
  return NFSeIni().tpXML == txmlRPS ? GerarIniRps() : GerarIniNfse();
}

// Builds the text of a DPS in a local TMemIniFile, so two calls share no sections. ProvedorIni
// runs again here, which keeps the order provider, list check, sections even when the call does
// not come through GerarIni.
std::string TNFSeW_PadraoNacional::GerarIniRps() {
  ProvedorIni();
  // Refused before anything is written.
  VerificarTamanhoListaIni("DocumentosDeducoes", NFSeIni().Servico.Valores.DocDeducao.Count(), 3);
  TMemIniFile ini;
  // Written directly, with a fixed type, because GerarINIIdentificacaoNFSe, which writes this key
  // for an NFS-e, is not part of this path.
  ini.WriteString("IdentificacaoNFSe", "TipoXML", "RPS");
  GerarINISecoesDPS(ini);
  return TextoDoIni(ini);
}

// Writes the sections that both forms have in common, in a fixed order. They are filled from the
// note that NFSeIni gives, not from an argument, so that note must be in place beforehand. A
// section added here appears in the DPS text and in the NFS-e text alike.
void TNFSeW_PadraoNacional::GerarINISecoesDPS(TMemIniFile& ini) {
  GerarINIIdentificacaoRps(ini);
  GerarININFSeSubstituicao(ini);
  GerarINIDadosPrestador(ini);
  GerarINIDadosTomador(ini);
  GerarINIDadosIntermediario(ini);
  GerarINIDadosServico(ini);
  GerarINIComercioExterior(ini);
  GerarINILocacaoSubLocacao(ini);
  GerarINIConstrucaoCivil(ini);
  GerarINIEvento(ini);
  GerarINIRodoviaria(ini);
  GerarINIInformacoesComplementares(ini);
  GerarINIValores(ini);
  GerarINIDocumentosDeducoes(ini);
  GerarINIValoresTribMun(ini);
  GerarINIValoresTribFederal(ini);
  GerarINIValoresTotalTrib(ini);
  // This is the IBSCBS group of the DPS itself; the separate group under infNFSe is written by
  // GerarIniNfse.
  GerarINIIBSCBS(ini, NFSeIni().IBSCBS);
}

// Puts the NFS-e's own data around the DPS sections: identification, issuer and computed values go
// in before them, the IBSCBS group of infNFSe after them.
std::string TNFSeW_PadraoNacional::GerarIniNfse() {
  ProvedorIni();
  TNFSe& n = NFSeIni();
  // Checked before the INI object exists, so an oversized list is found before any section is
  // built. The 3 is the same number that NomeSecaoIni gets for these sections, and the two must
  // stay equal.
  VerificarTamanhoListaIni("DocumentosDeducoes", n.Servico.Valores.DocDeducao.Count(), 3);
  TMemIniFile ini;
  GerarINIIdentificacaoNFSe(ini);
  GerarINIDadosEmitente(ini);
  GerarINIValoresNFSe(ini);
  GerarINISecoesDPS(ini);
  GerarINIIBSCBSNFSe(ini, n.infNFSe.IBSCBS);
  return TextoDoIni(ini);
}

// ---------------------------------------------------------------------------
// The NFS-e

void TNFSeW_PadraoNacional::GerarINIIdentificacaoNFSe(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  const TinfNFSe& i = n.infNFSe;
  // The section object is a temporary that lives until the semicolon, so one chain is over before
  // the next section starts. TipoXML follows the note's own tpXML; coming from GerarIni that is
  // never txmlRPS, which gives "NFSE".
  TSecaoIni(*this, AINIRec, "IdentificacaoNFSe")
      .Texto("TipoXML", n.tpXML == txmlRPS ? "RPS" : "NFSE")
      .Texto("Id", i.ID)
      .Texto("xLocEmi", i.xLocEmi)
      .Texto("xLocPrestacao", i.xLocPrestacao)
      .Texto("nNFSe", i.nNFSe)
      .Inteiro("cLocIncid", i.cLocIncid)
      .Texto("xLocIncid", i.xLocIncid)
      .Texto("xTribNac", i.xTribNac)
      .Texto("xTribMun", i.xTribMun)
      .Texto("xNBS", i.xNBS)
      .Texto("verAplic", i.verAplic)
      .Texto("ambGer", ambGerToStr(i.ambGer))
      .Texto("tpEmis", tpEmisToStr(i.tpEmis))
      .Texto("procEmi", procEmisToStr(i.procEmi))
      .Inteiro("cStat", i.cStat)
      .Texto("dhProc", DataHoraIni(i.dhProc))
      .Texto("nDFSe", i.nDFSe);
}

// The issuer is read from infNFSe.emit, not from the note's Prestador. An NFS-e text therefore has
// both an "Emitente" and a "Prestador" section, and a change to one does not reach the other.
void TNFSeW_PadraoNacional::GerarINIDadosEmitente(TMemIniFile& AINIRec) {
  const TDadosPessoa& e = NFSeIni().infNFSe.emit;
  TSecaoIni(*this, AINIRec, "Emitente")
      .Texto("CNPJ", e.Identificacao.CpfCnpj)
      .Texto("InscricaoMunicipal", e.Identificacao.InscricaoMunicipal)
      .Texto("RazaoSocial", e.RazaoSocial)
      .Texto("NomeFantasia", e.NomeFantasia)
      .Texto("Logradouro", e.Endereco.Endereco)
      .Texto("Numero", e.Endereco.Numero)
      .Texto("Complemento", e.Endereco.Complemento)
      .Texto("Bairro", e.Endereco.Bairro)
      .Texto("CodigoMunicipio", e.Endereco.CodigoMunicipio)
      .Texto("CEP", e.Endereco.CEP)
      .Texto("xMunicipio", e.Endereco.xMunicipio)
      .Texto("UF", e.Endereco.UF)
      .Texto("Telefone", e.Contato.Telefone)
      .Texto("Email", e.Contato.Email);
}

void TNFSeW_PadraoNacional::GerarINIValoresNFSe(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  const TValoresNfse& v = n.infNFSe.valores;
  // Several keys differ from the field names: BaseCalculo becomes vBC, Aliquota pAliqAplic,
  // ValorIss vISSQN and ValorLiquidoNfse vLiq. xOutInf is the one key here taken from the note
  // itself instead of infNFSe.valores.
  TSecaoIni(*this, AINIRec, "ValoresNFSe")
      .Valor("vCalcDR", v.vCalcDR)
      .Texto("tpBM", v.tpBM)
      .Valor("vCalcBM", v.vCalcBM)
      .Valor("vBC", v.BaseCalculo)
      .Valor("pAliqAplic", v.Aliquota)
      .Valor("vISSQN", v.ValorIss)
      .Valor("vTotalRet", v.vTotalRet)
      .Valor("vLiq", v.ValorLiquidoNfse)
      .Texto("xOutInf", n.OutrasInformacoes);
}

// ---------------------------------------------------------------------------
// The DPS: identification and parties

void TNFSeW_PadraoNacional::GerarINIIdentificacaoRps(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  // Both dates carry a time: a Competencia of 1 March 2024 with no time part becomes
  // 2024-03-01T00:00:00, and an unset one becomes an empty text. verAplic here is the note's own
  // field, while "IdentificacaoNFSe" takes the one in infNFSe, so the two can differ.
  TSecaoIni(*this, AINIRec, "IdentificacaoRps")
      .Texto("Numero", n.IdentificacaoRps.Numero)
      .Texto("Serie", n.IdentificacaoRps.Serie)
      .Texto("DataEmissao", DataHoraIni(n.DataEmissao))
      .Texto("Competencia", DataHoraIni(n.Competencia))
      .Texto("verAplic", n.verAplic)
      .Texto("tpEmit", tpEmitToStr(n.tpEmit))
      .Texto("cMotivoEmisTI", cMotivoEmisTIToStr(n.cMotivoEmisTI));
}

// There is no test for whether the note replaces another: an ordinary note goes through the same
// calls with whatever subst holds.
void TNFSeW_PadraoNacional::GerarININFSeSubstituicao(TMemIniFile& AINIRec) {
  const TSubstituicao& s = NFSeIni().subst;
  TSecaoIni(*this, AINIRec, "NFSeSubstituicao")
      .Texto("chSubstda", s.chSubstda)
      .Texto("cMotivo", cMotivoToStr(s.cMotivo))
      .Texto("xMotivo", s.xMotivo);
}

// Common writer for provider, taker, intermediary and deduction supplier, so a key added here
// appears in the section of each of them. The caller chooses the section name and the key of the
// document number; the number itself comes from CpfCnpj in every case.
void TNFSeW_PadraoNacional::GerarINIPessoa(TMemIniFile& AINIRec, const std::string& Secao,
                                           std::string_view ChaveDocumento, const TIdentificacao& Identificacao,
                                           const std::string& RazaoSocial, const TEndereco& Endereco,
                                           const TContato& Contato) {
  TSecaoIni(*this, AINIRec, Secao)
      .Texto(ChaveDocumento, Identificacao.CpfCnpj)
      .Texto("InscricaoMunicipal", Identificacao.InscricaoMunicipal)
      .Texto("NIF", Identificacao.Nif)
      .Texto("cNaoNIF", NaoNIFToStr(Identificacao.cNaoNIF))
      .Texto("CAEPF", Identificacao.CAEPF)
      .Texto("RazaoSocial", RazaoSocial)
      .Texto("CodigoMunicipio", Endereco.CodigoMunicipio)
      .Texto("CEP", Endereco.CEP)
      .Inteiro("CodigoPais", Endereco.CodigoPais)
      .Texto("xMunicipio", Endereco.xMunicipio)
      .Texto("UF", Endereco.UF)
      .Texto("Logradouro", Endereco.Endereco)
      .Texto("Numero", Endereco.Numero)
      .Texto("Complemento", Endereco.Complemento)
      .Texto("Bairro", Endereco.Bairro)
      .Texto("Telefone", Contato.Telefone)
      .Texto("Email", Contato.Email);
}

void TNFSeW_PadraoNacional::GerarINIDadosPrestador(TMemIniFile& AINIRec) {
  const TNFSe& n = NFSeIni();
  const TDadosPrestador& p = n.Prestador;
  GerarINIPessoa(AINIRec, "Prestador", "CNPJ", p.IdentificacaoPrestador, p.RazaoSocial, p.Endereco, p.Contato);
  // Opens "Prestador" a second time to add the keys that only the provider has, after
  // GerarINIPessoa has written the common ones. The regime goes through the provider's own
  // conversion, so retNotarioRegistrador is written as "4".
  TSecaoIni(*this, AINIRec, "Prestador")
      .Texto("opSimpNac", OptanteSNToStr(n.OptanteSN))
      .Texto("RegimeApuracaoSN", RegimeApuracaoSNToStr(n.RegimeApuracaoSN))
      .Texto("Regime", ProvedorIni().RegimeEspecialTributacaoToStr(n.RegimeEspecialTributacao));
}

void TNFSeW_PadraoNacional::GerarINIDadosTomador(TMemIniFile& AINIRec) {
  const TDadosTomador& t = NFSeIni().Tomador;
  // The document key is CNPJCPF for this party, whereas the provider's section uses CNPJ; a reader
  // has to look for the right one in each section.
  GerarINIPessoa(AINIRec, "Tomador", "CNPJCPF", t.IdentificacaoTomador, t.RazaoSocial, t.Endereco, t.Contato);
}

void TNFSeW_PadraoNacional::GerarINIDadosIntermediario(TMemIniFile& AINIRec) {
  const TDadosIntermediario& i = NFSeIni().Intermediario;
  GerarINIPessoa(AINIRec, "Intermediario", "CNPJCPF", i.Identificacao, i.RazaoSocial, i.Endereco, i.Contato);
}

// ---------------------------------------------------------------------------
// The DPS: service

void TNFSeW_PadraoNacional::GerarINIDadosServico(TMemIniFile& AINIRec) {
  const TDadosServico& s = NFSeIni().Servico;
  TSecaoIni(*this, AINIRec, "Servico")
      .Texto("CodigoMunicipio", s.CodigoMunicipio)
      .Inteiro("CodigoPais", s.CodigoPais)
      .Texto("ItemListaServico", s.ItemListaServico)
      .Texto("CodigoTributacaoMunicipio", s.CodigoTributacaoMunicipio)
      .Texto("Discriminacao", s.Discriminacao)
      .Texto("CodigoNBS", s.CodigoNBS)
      .Texto("CodigoInterContr", s.CodigoInterContr);
}

// GerarIniComercioExterior differs from this method only in letter case, and C++ treats them as
// two names, so this is a call to another method and not recursion. The same holds for the other
// one-line methods below.
void TNFSeW_PadraoNacional::GerarINIComercioExterior(TMemIniFile& AINIRec) { GerarIniComercioExterior(AINIRec, true); }

void TNFSeW_PadraoNacional::GerarINILocacaoSubLocacao(TMemIniFile& AINIRec) { GerarIniLocacaoSubLocacao(AINIRec, true); }

void TNFSeW_PadraoNacional::GerarINIConstrucaoCivil(TMemIniFile& AINIRec) {
  // The construction data hangs on the note itself, unlike the event and road data, which are read
  // from Servico.
  const TDadosConstrucaoCivil& c = NFSeIni().ConstrucaoCivil;
  TSecaoIni(*this, AINIRec, "ConstrucaoCivil")
      .Texto("CodigoObra", c.CodigoObra)
      .Texto("inscImobFisc", c.inscImobFisc)
      .Texto("CEP", c.Endereco.CEP)
      .Texto("xMunicipio", c.Endereco.xMunicipio)
      .Texto("UF", c.Endereco.UF)
      .Texto("Logradouro", c.Endereco.Endereco)
      .Texto("Numero", c.Endereco.Numero)
      .Texto("Complemento", c.Endereco.Complemento)
      .Texto("Bairro", c.Endereco.Bairro);
}

void TNFSeW_PadraoNacional::GerarINIEvento(TMemIniFile& AINIRec) {
  const TEvento& e = NFSeIni().Servico.Evento;
  // The event's dates go through DataIni and so lose their time: 5 March 2024 at 14:30 becomes
  // 05/03/2024, and an unset date becomes an empty text.
  TSecaoIni(*this, AINIRec, "Evento")
      .Texto("xNome", e.xNome)
      .Texto("dtIni", DataIni(e.dtIni))
      .Texto("dtFim", DataIni(e.dtFim))
      .Texto("idAtvEvt", e.idAtvEvt)
      .Texto("CEP", e.Endereco.CEP)
      .Texto("xMunicipio", e.Endereco.xMunicipio)
      .Texto("UF", e.Endereco.UF)
      .Texto("Logradouro", e.Endereco.Endereco)
      .Texto("Numero", e.Endereco.Numero)
      .Texto("Complemento", e.Endereco.Complemento)
      .Texto("Bairro", e.Endereco.Bairro);
}

void TNFSeW_PadraoNacional::GerarINIRodoviaria(TMemIniFile& AINIRec) {
  const TExplRod& r = NFSeIni().Servico.ExplRod;
  TSecaoIni(*this, AINIRec, "Rodoviaria")
      .Texto("categVeic", categVeicToStr(r.categVeic))
      .Inteiro("nEixos", r.nEixos)
      .Texto("rodagem", rodagemToStr(r.rodagem))
      .Texto("sentido", r.sentido)
      .Texto("placa", r.placa)
      .Texto("codAcessoPed", r.codAcessoPed)
      .Texto("codContrato", r.codContrato);
}

void TNFSeW_PadraoNacional::GerarINIInformacoesComplementares(TMemIniFile& AINIRec) { GerarIniInformacoesComplementares(AINIRec, true); }

// ---------------------------------------------------------------------------
// The DPS: values and taxes

void TNFSeW_PadraoNacional::GerarINIValores(TMemIniFile& AINIRec) {
  const TValores& v = NFSeIni().Servico.Valores;
  // Holds the plain amounts only. The deduction documents come from the same Valores object but
  // need numbered sections of their own, and the taxes are left to the TribMun, TribFederal and
  // TotTrib methods.
  TSecaoIni(*this, AINIRec, "Valores")
      .Valor("ValorRecebido", v.ValorRecebido)
      .Valor("ValorServicos", v.ValorServicos)
      .Valor("DescontoIncondicionado", v.DescontoIncondicionado)
      .Valor("DescontoCondicionado", v.DescontoCondicionado)
      .Valor("AliquotaDeducoes", v.AliquotaDeducoes)
      .Valor("ValorDeducoes", v.ValorDeducoes);
}

// Writes one numbered section per deduction document, each followed by the section of its
// supplier. An empty list writes nothing.
void TNFSeW_PadraoNacional::GerarINIDocumentosDeducoes(TMemIniFile& AINIRec) {
  const TDocDeducaoCollection& l = NFSeIni().Servico.Valores.DocDeducao;
  // Repeats the check of both entry points, so the limit also holds for a call that does not pass
  // through them.
  VerificarTamanhoListaIni("DocumentosDeducoes", l.Count(), 3);
  for (int i = 0; i < l.Count(); ++i) {
    const TDocDeducaoCollectionItem& d = *l.Items(i);
    // Items counts from 0 and the section names from 1, so the first document, i = 0, gets number
    // 1. The fields of the nested NFSeMun and NFNFS groups are flattened into this same section,
    // and no key is chosen by the kind of document.
    TSecaoIni(*this, AINIRec, NomeSecaoIni("DocumentosDeducoes", i + 1, 3))
        .Texto("chNFSe", d.chNFSe)
        .Texto("chNFe", d.chNFe)
        .Texto("nDocFisc", d.nDocFisc)
        .Texto("nDoc", d.nDoc)
        .Texto("tpDedRed", tpDedRedToStr(d.tpDedRed))
        .Texto("xDescOutDed", d.xDescOutDed)
        .Texto("dtEmiDoc", DataIni(d.dtEmiDoc))
        .Valor("vDedutivelRedutivel", d.vDedutivelRedutivel)
        .Valor("vDeducaoReducao", d.vDeducaoReducao)
        .Texto("cMunNFSeMun", d.NFSeMun.cMunNFSeMun)
        .Texto("nNFSeMun", d.NFSeMun.nNFSeMun)
        .Texto("cVerifNFSeMun", d.NFSeMun.cVerifNFSeMun)
        .Texto("nNFS", d.NFNFS.nNFS)
        .Texto("modNFS", d.NFNFS.modNFS)
        .Texto("serieNFS", d.NFNFS.serieNFS);
    // Passes i + 1 again: the shared number is what ties a supplier to its document, so both calls
    // must use the same value.
    GerarINIDocumentosDeducoesFornecedor(AINIRec, d.fornec, i + 1);
  }
}

// Indice is the number already counted from 1, not the list position, and the 3 must match the one
// used for the document's section. The supplier gets the same keys as the taker.
void TNFSeW_PadraoNacional::GerarINIDocumentosDeducoesFornecedor(TMemIniFile& AINIRec, const TInfoPessoa& Fornecedor,
                                                                 int Indice) {
  GerarINIPessoa(AINIRec, NomeSecaoIni("DocumentosDeducoesFornecedor", Indice, 3), "CNPJCPF",
                 Fornecedor.Identificacao, Fornecedor.RazaoSocial, Fornecedor.Endereco, Fornecedor.Contato);
}

void TNFSeW_PadraoNacional::GerarINIValoresTribMun(TMemIniFile& AINIRec) { GerarIniTribMun(AINIRec, true); }

void TNFSeW_PadraoNacional::GerarINIValoresTribFederal(TMemIniFile& AINIRec) { GerarIniTribFederal(AINIRec, true); }

// Unlike the two tax methods above, the method called here takes no flag.
void TNFSeW_PadraoNacional::GerarINIValoresTotalTrib(TMemIniFile& AINIRec) { GerarIniTotTrib(AINIRec); }

}  // namespace vexa
