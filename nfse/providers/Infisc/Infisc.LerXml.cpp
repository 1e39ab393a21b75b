#include "Infisc.LerXml.hpp"

#include <vector>

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

namespace {

TVexaXmlNodeArray Filhos(const TVexaXmlNode* ANode, const char* Nome) {
  return ANode ? ANode->Childrens().FindAllAnyNs(Nome) : TVexaXmlNodeArray{};
}

// The document is released whatever happens to the read.
struct LiberarDocumento {
  TVexaXmlDocument& d;
  ~LiberarDocumento() { d.Clear(); }
};

}  // namespace

std::string TNFSeR_Infisc::Texto(const TVexaXmlNode* ANode, const char* Nome) const {
  return ObterConteudo(Filho(ANode, Nome), tcStr).AsString();
}

double TNFSeR_Infisc::Numero(const TVexaXmlNode* ANode, const char* Nome) const {
  return ObterConteudo(Filho(ANode, Nome), tcDe2).AsFloat();
}

int TNFSeR_Infisc::Inteiro(const TVexaXmlNode* ANode, const char* Nome) const {
  return ObterConteudo(Filho(ANode, Nome), tcInt).AsInteger();
}

TDateTime TNFSeR_Infisc::Data(const TVexaXmlNode* ANode, const char* Nome) const {
  return ObterConteudo(Filho(ANode, Nome), tcDat).AsDateTime();
}

std::string TNFSeR_Infisc::ComQuebrasDeLinha(const std::string& ATexto) const {
  if (FQuebraDeLinha.empty()) return ATexto;
  return FastStringReplace(ATexto, FQuebraDeLinha, "\r\n", rfReplaceAll);
}

bool TNFSeR_Infisc::LerXml() {
  if (!NFSe || !FPAOwner()) throw Exception("TNFSeR_Infisc.LerXml: NFSe ou provedor não informado");
  FQuebraDeLinha = FPAOwner()->GetConfigGeral().QuebradeLinha;
  if (Arquivo.empty()) throw Exception("Arquivo xml não carregado.");
  LerParamsTabIni(true);
  Arquivo = NormatizarXml(Arquivo);

  LiberarDocumento liberar{Document()};
  Document().Clear();
  Document().LoadFromXml(Arquivo);
  tpXML = Arquivo.find("NFS-e") != std::string::npos ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  const TVexaXmlNode* raiz = Document().Root();
  if (!raiz) throw Exception("Arquivo xml vazio.");
  return tpXML == txmlNFSe ? LerXmlNfse(raiz) : LerXmlRps(raiz);
}

bool TNFSeR_Infisc::LerXmlRps(const TVexaXmlNode* ANode) { return LerXmlNfse(ANode); }

bool TNFSeR_Infisc::LerXmlNfse(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* dados = Filho(ANode, "NFS-e");
  // A wrapper holding the document: its data are in the NFS-e's infNFSe.
  if (dados && Filho(dados, "infNFSe")) dados = Filho(dados, "infNFSe");
  if (!dados) dados = Filho(ANode, "infNFSe");
  if (!dados) return true;

  LerId(dados);
  LerEmitente(dados);
  LerTomador(dados);
  LerDadosObra(dados);
  LerServicos(dados);
  LerTotal(dados);
  LerCobranca(dados);
  LerObservacoes(dados);
  LerDespesas(dados);
  LerTransportadora(dados);
  LerFaturas(dados);
  LerInformacoesAdic(dados);
  LerCampoLink();
  return true;
}

void TNFSeR_Infisc::LerId(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* id = Filho(ANode, "Id");
  if (!id) return;
  bool ok = false;
  NFSe->cNFSe = Inteiro(id, "cNFS-e");
  NFSe->CodigoVerificacao = std::to_string(NFSe->cNFSe);
  NFSe->NaturezaOperacao = StrToNaturezaOperacao(ok, Texto(id, "natOp"));
  NFSe->SeriePrestacao = Texto(id, "serie");
  NFSe->Numero = Texto(id, "nNFS-e");
  NFSe->Competencia = Data(id, "dEmi");
  NFSe->refNF = Texto(id, "refNF");
  NFSe->infNFSe.ID = OnlyNumber(NFSe->CodigoVerificacao);

  // The issue time on the issue date; an hour or minute out of range raises.
  const std::string hEmi = Texto(id, "hEmi");
  int ano, mes, dia;
  DecodeDate(NFSe->Competencia, ano, mes, dia);
  NFSe->DataEmissao =
      EncodeDateTime(ano, mes, dia, StrToIntDef(Copy(hEmi, 1, 2), 0), StrToIntDef(Copy(hEmi, 4, 2), 0), 0, 0);

  NFSe->Servico.CodigoMunicipio = Texto(id, "cMunFG");
  NFSe->Servico.MunicipioIncidencia = StrToIntDef(NFSe->Servico.CodigoMunicipio, 0);
  NFSe->ModeloNFSe = Texto(id, "mod");
  const bool cancelada = Texto(id, "cancelada") == "S";
  NFSe->SituacaoNfse = cancelada ? snCancelado : snNormal;
  NFSe->MotivoCancelamento = Texto(id, "motCanc");
  NFSe->Producao = Texto(id, "ambienteEmi") == "1" ? snSim : snNao;
  NFSe->EmpreitadaGlobal = Texto(id, "empreitadaGlobal") == "1" ? EgConstrucaoCivil : EgOutros;

  // What the writer takes from the RPS, when the document carries it.
  if (Filho(id, "cancelada")) NFSe->StatusRps = cancelada ? srCancelado : srNormal;
  if (Filho(id, "tpEmis")) NFSe->TipoEmissao = StrToTipoEmissao(ok, Texto(id, "tpEmis"));
  if (Filho(id, "canhoto")) NFSe->Canhoto = StrToCanhoto(ok, Texto(id, "canhoto"));
}

void TNFSeR_Infisc::LerEmitente(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "emit");
  if (!n) n = Filho(ANode, "prest");
  if (!n) return;
  auto& p = NFSe->Prestador;
  p.RazaoSocial = Texto(n, "xNome");
  p.NomeFantasia = Texto(n, "xFant");
  p.IdentificacaoPrestador.CpfCnpj = Texto(n, "CNPJ");
  p.IdentificacaoPrestador.InscricaoMunicipal = Texto(n, "IM");
  p.IdentificacaoPrestador.InscricaoEstadual = Texto(n, "IE");
  LerEndereco(Filho(n, "end"), p.Endereco);
  switch (StrToIntDef(Texto(n, "regimeTrib"), 1)) {
    case 1: NFSe->RegimeEspecialTributacao = retSimplesNacional; break;
    case 2: NFSe->RegimeEspecialTributacao = retMicroempresarioEmpresaPP; break;
    default: NFSe->RegimeEspecialTributacao = retLucroReal; break;
  }
  p.Contato.Telefone = Texto(n, "fone");
  p.Contato.Email = Texto(n, "xEmail");
  p.Contato.xSite = Texto(n, "xSite");
}

void TNFSeR_Infisc::LerEndereco(const TVexaXmlNode* ANode, TEndereco& e) {
  if (!ANode) return;
  e.Endereco = Texto(ANode, "xLgr");
  e.Numero = Texto(ANode, "nro");
  e.Complemento = Texto(ANode, "xCpl");
  e.Bairro = Texto(ANode, "xBairro");
  e.CodigoMunicipio = Texto(ANode, "cMun");
  e.xMunicipio = Texto(ANode, "xMun");
  e.UF = Texto(ANode, "UF");
  e.CEP = Texto(ANode, "CEP");
  if (e.xMunicipio.empty()) {
    std::string uf;
    e.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(e.CodigoMunicipio, 0), uf);
    if (e.UF.empty()) e.UF = uf;
  }
  e.CodigoPais = Inteiro(ANode, "cPais");
  e.xPais = Texto(ANode, "xPais");
}

void TNFSeR_Infisc::LerTomador(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "TomS");
  if (!n) return;
  auto& t = NFSe->Tomador;
  t.RazaoSocial = Texto(n, "xNome");
  t.IdentificacaoTomador.CpfCnpj = ObterCNPJCPF(n);
  t.IdentificacaoTomador.InscricaoMunicipal = Texto(n, "IM");
  t.IdentificacaoTomador.InscricaoEstadual = Texto(n, "IE");
  LerEndereco(Filho(n, "ender"), t.Endereco);
  t.Contato.Telefone = Texto(n, "fone");
  t.Contato.Email = Texto(n, "xEmail");
}

void TNFSeR_Infisc::LerDadosObra(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "dadosDaObra");
  if (!n) return;
  auto& c = NFSe->ConstrucaoCivil;
  c.Endereco.Endereco = Texto(n, "xLogObra");
  c.Endereco.Complemento = Texto(n, "xComplObra");
  c.Endereco.Numero = Texto(n, "vNumeroObra");
  c.Endereco.Bairro = Texto(n, "xBairroObra");
  c.Endereco.CEP = Texto(n, "xCepObra");
  c.Endereco.CodigoMunicipio = Texto(n, "cCidadeObra");
  c.Endereco.xMunicipio = Texto(n, "xCidadeObra");
  c.Endereco.UF = Texto(n, "xUfObra");
  c.Endereco.CodigoPais = Inteiro(n, "cPaisObra");
  c.Endereco.xPais = Texto(n, "xPaisObra");
  c.Art = Texto(n, "numeroArt");
  c.nCei = Texto(n, "numeroCei");
  c.nProj = Texto(n, "numeroProj");
  c.nMatri = Texto(n, "numeroMatri");
}

void TNFSeR_Infisc::LerServicos(const TVexaXmlNode* ANode) {
  NFSe->Servico.MunicipioIncidencia = 0;
  const TVexaXmlNodeArray dets = Filhos(ANode, "det");
  if (dets.empty()) return;
  NFSe->Servico.ItemServico.Clear();
  for (const TVexaXmlNode* det : dets) {
    const TVexaXmlNode* s = Filho(det, "serv");
    if (!s) continue;
    auto& it = *NFSe->Servico.ItemServico.New();
    it.CodServ = Texto(s, "cServ");
    it.Descricao = Texto(s, "xServ");
    if (!it.CodServ.empty()) it.Descricao = it.CodServ + " - " + it.Descricao;
    if (Filho(s, "uTrib")) it.Unidade = Texto(s, "uTrib");
    it.Quantidade = Numero(s, "qTrib");
    it.ValorUnitario = Numero(s, "vUnit");
    it.ValorTotal = Numero(s, "vServ");
    it.DescontoIncondicionado = Numero(s, "vDesc");
    it.ValorDeducoes = Numero(s, "vDed");
    it.Aliquota = Numero(s, "pISS");
    it.ValorISS = Numero(s, "vISS");
    it.BaseCalculo = Numero(s, "vBCISS");
    it.AliqReducao = Numero(s, "pRed");
    it.ValorReducao = Numero(s, "vRed");
    // Version 1.0 writes the income tax as vRetIRF.
    it.ValorIRRF = Filho(s, "vRetIR") ? Numero(s, "vRetIR") : Numero(s, "vRetIRF");
    it.AliqRetIRRF = Numero(s, "pRetIR");
    it.ValorBCRetIRRF = Numero(s, "vBCRetIR");
    it.ValorPIS = Numero(s, "vRetLei10833-PIS-PASEP");
    if (it.ValorPIS == 0) it.ValorPIS = Numero(s, "vRetPISPASEP");
    it.AliqRetPIS = Numero(s, "pRetPISPASEP");
    it.ValorBCPIS = Numero(s, "vBCPISPASEP");
    it.ValorCOFINS = Numero(s, "vRetLei10833-COFINS");
    if (it.ValorCOFINS == 0) it.ValorCOFINS = Numero(s, "vRetCOFINS");
    it.AliqRetCOFINS = Numero(s, "pRetCOFINS");
    it.ValorBCCOFINS = Numero(s, "vBCCOFINS");
    it.ValorCSLL = Numero(s, "vRetLei10833-CSLL");
    if (it.ValorCSLL == 0) it.ValorCSLL = Numero(s, "vRetCSLL");
    it.AliqRetCSLL = Numero(s, "pRetCSLL");
    it.ValorBCCSLL = Numero(s, "vBCCSLL");
    it.ValorINSS = Numero(s, "vRetINSS");
    it.AliqRetINSS = Numero(s, "pRetINSS");
    it.ValorBCINSS = Numero(s, "vBCINSS");
    it.CodLCServ = Texto(s, "cLCServ");

    if (const TVexaXmlNode* st = Filho(det, "ISSST")) {
      it.AliqISSST = Numero(st, "pISSST");
      it.ValorISSST = Numero(st, "vISSST");
      it.BaseCalculo = Numero(st, "vBCST");
    }
    it.totalAproxTribServ = Numero(s, "totalAproxTribServ");
    if (NFSe->Servico.MunicipioIncidencia == 0) NFSe->Servico.MunicipioIncidencia = Inteiro(s, "localTributacao");
  }
}

void TNFSeR_Infisc::LerTotal(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "total");
  if (!n) return;
  auto& v = NFSe->Servico.Valores;
  v.ValorServicos = Numero(n, "vServ");
  v.DescontoIncondicionado = Numero(n, "vDesc");
  if (Filho(n, "vOutro")) v.OutrosDescontos = Numero(n, "vOutro");
  v.ValorLiquidoNfse = Numero(n, "vtLiq");
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  v.ValorDespesasNaoTributaveis = Numero(n, "vtDespesas");
  v.totalAproxTrib = Numero(n, "totalAproxTrib");
  LerISS(n);
  LerRetencao(n);
}

void TNFSeR_Infisc::LerISS(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "ISS");
  if (!n) return;
  auto& v = NFSe->Servico.Valores;
  v.BaseCalculo = Numero(n, "vBCISS");
  v.ValorIss = Numero(n, "vISS");
  v.ValorIssRetido = Numero(n, "vSTISS");
  if (v.ValorIssRetido > 0) v.IssRetido = stRetencao;
}

void TNFSeR_Infisc::LerRetencao(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Ret");
  if (!n) return;
  auto& v = NFSe->Servico.Valores;
  v.ValorIr = Numero(n, "vRetIR");
  v.ValorPis = Numero(n, "vRetPISPASEP");
  v.ValorCofins = Numero(n, "vRetCOFINS");
  v.ValorCsll = Numero(n, "vRetCSLL");
  v.ValorInss = Numero(n, "vRetINSS");
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
}

void TNFSeR_Infisc::LerCobranca(const TVexaXmlNode* ANode) {
  // Version 1.0 instalments: one "dup" each.
  const TVexaXmlNode* n = Filho(ANode, "cobr");
  if (!n) return;
  auto& parcelas = NFSe->CondicaoPagamento.Parcelas;
  parcelas.Clear();
  for (const TVexaXmlNode* dup : Filhos(n, "dup")) {
    auto& p = *parcelas.New();
    p.Parcela = Texto(dup, "nDup");
    p.DataVencimento = Data(dup, "dVenc");
    p.Valor = Numero(dup, "vDup");
  }
}

void TNFSeR_Infisc::LerFaturas(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "faturas");
  if (!n) return;
  auto& parcelas = NFSe->CondicaoPagamento.Parcelas;
  if (!Filho(ANode, "cobr")) parcelas.Clear();
  for (const TVexaXmlNode* fat : Filhos(n, "fat")) {
    auto& p = *parcelas.New();
    p.Parcela = Texto(fat, "nFat");
    p.DataVencimento = Data(fat, "dVenc");
    p.Valor = Numero(fat, "vFat");
  }
}

void TNFSeR_Infisc::LerObservacoes(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "Observacoes");
  if (!n) return;
  const TVexaXmlNode* inf = Filho(n, "xInf");
  if (!inf) inf = Filho(n, "xinf");  // as the writer spells it
  NFSe->OutrasInformacoes = ComQuebrasDeLinha(ObterConteudo(inf, tcStr).AsString());
}

void TNFSeR_Infisc::LerDespesas(const TVexaXmlNode* ANode) {
  const TVexaXmlNodeArray grupos = Filhos(ANode, "despesas");
  if (grupos.empty()) return;
  NFSe->Despesa.Clear();
  for (const TVexaXmlNode* g : grupos) {
    // Each "despesa" is one expense; a group without them holds one expense itself.
    const TVexaXmlNodeArray despesa = Filhos(g, "despesa");
    std::vector<const TVexaXmlNode*> itens(despesa.begin(), despesa.end());
    if (itens.empty()) itens.push_back(g);
    for (const TVexaXmlNode* d : itens) {
      auto& e = *NFSe->Despesa.New();
      e.nItemDesp = Texto(d, "nItemDesp");
      e.xDesp = Texto(d, "xDesp");
      e.dDesp = Data(d, "dDesp");
      e.vDesp = Numero(d, "vDesp");
    }
  }
}

void TNFSeR_Infisc::LerTransportadora(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* n = Filho(ANode, "transportadora");
  if (!n) return;
  auto& t = NFSe->Transportadora;
  bool ok = false;
  t.xNomeTrans = Texto(n, "xNomeTrans");
  t.xCpfCnpjTrans = Texto(n, "xCpfCnpjTrans");
  t.xInscEstTrans = Texto(n, "xInscEstTrans");
  t.xPlacaTrans = Texto(n, "xPlacaTrans");
  t.xEndTrans = Texto(n, "xEndTrans");
  t.cMunTrans = Inteiro(n, "cMunTrans");
  t.xMunTrans = Texto(n, "xMunTrans");
  t.xUFTrans = Texto(n, "xUfTrans");
  t.cPaisTrans = Inteiro(n, "cPaisTrans");
  t.xPaisTrans = Texto(n, "xPaisTrans");
  t.vTipoFreteTrans = StrToTipoFrete(ok, Texto(n, "vTipoFreteTrans"));
}

void TNFSeR_Infisc::LerInformacoesAdic(const TVexaXmlNode* ANode) {
  const TVexaXmlNodeArray pecas = Filhos(ANode, "infAdic");
  // A version 1.0 document keeps the observation read from "Observacoes".
  if (!pecas.empty() || !Filho(ANode, "Observacoes")) {
    // The pieces are joined as written: a blank at a cut belongs to the text.
    std::string texto;
    for (const TVexaXmlNode* p : pecas) texto += p->Content();
    NFSe->OutrasInformacoes = ComQuebrasDeLinha(Trim(texto));
  }
  NFSe->infAdicAT = Texto(ANode, "infAdicAT") == "1" ? snSim : snNao;
}

}  // namespace vexa
