// A page of NFS-e keeps every NFS-e, in every family that reads pages: one page holds
// NFS-e of two providers issued from RPS of one number, in two series, and one NFS-e
// number twice (each provider numbers its own). Every NFS-e of the page becomes an
// invoice of its own; an invoice the caller holds with the same RPS identification is
// no answer to a page and stays as it was. Families whose query answers one NFS-e are
// given the first of the page.
//
// A page that lists one NFS-e twice gives it one invoice.
//
// Beside it, the answers to what the caller sent (emission, lot query, query by RPS) go
// into the caller's invoices by the whole RPS identification: number and series (and
// type, where the answer states it), each invoice taking one NFS-e.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "FamiliasTesteSupport.hpp"
#include "ISSDSFProviderTestSupport.hpp"
#include "Infisc.GravarXml.hpp"
#include "InfiscTestSupport.hpp"
#include "TestSupport.hpp"
#include "VexaClock.hpp"
#include "VexaNFSeX.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXNotasFiscais.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaUtil.XMLHTML.hpp"
#include "VexaXmlBase.hpp"

namespace vexa::teste {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

const std::string kAbrasf2 = "http://www.abrasf.org.br/nfse.xsd";
const std::string kPrestadorA = "11222333000181";
const std::string kPrestadorB = "44555666000172";

// One NFS-e of a page: its number, the RPS it came from (number, series) and its provider.
struct NotaDaPagina {
  std::string Nfse, Rps, Serie, Prestador;
};
using Pagina = std::vector<NotaDaPagina>;

// The verification code of an NFS-e of the page where a layout states no provider: each
// NFS-e its own, as the services give them.
std::string Codigo(const NotaDaPagina& n) { return "CV" + n.Nfse + "-" + n.Prestador.substr(0, 4); }

// Two providers' NFS-e 1, both from RPS 15 A; NFS-e 2 from RPS 15 B; NFS-e 3 from RPS 15 A
// again (a replacing NFS-e of provider A).
const Pagina& PaginaRepetida() {
  static const Pagina p = {
      {"1", "15", "A", kPrestadorA}, {"1", "15", "A", kPrestadorB}, {"2", "15", "B", kPrestadorA},
      {"3", "15", "A", kPrestadorA}};
  return p;
}

// ---- The NFS-e as the layouts write them

// An ABRASF version 2 "CompNfse": the declaration's RPS identification and provider.
std::string CompNfse2(const NotaDaPagina& n) {
  return "<CompNfse><Nfse versao=\"2.00\"><InfNfse Id=\"nfse" + n.Nfse + n.Prestador + "\"><Numero>" + n.Nfse +
         "</Numero><CodigoVerificacao>CV" + n.Nfse +
         "</CodigoVerificacao><DataEmissao>2026-03-10T09:31:00</DataEmissao>"
         "<DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps><Numero>" +
         n.Rps + "</Numero><Serie>" + n.Serie +
         "</Serie><Tipo>1</Tipo></IdentificacaoRps><DataEmissao>2026-03-10</DataEmissao><Status>1</Status></Rps>"
         "<Competencia>2026-03-01</Competencia><Servico><Valores><ValorServicos>80.00</ValorServicos></Valores>"
         "<ItemListaServico>06.01</ItemListaServico><Discriminacao>Corte</Discriminacao>"
         "<CodigoMunicipio>4205407</CodigoMunicipio></Servico><Prestador><CpfCnpj><Cnpj>" +
         n.Prestador +
         "</Cnpj></CpfCnpj></Prestador></InfDeclaracaoPrestacaoServico></DeclaracaoPrestacaoServico>"
         "</InfNfse></Nfse></CompNfse>";
}

// An ABRASF version 1 "CompNfse": the RPS identification and the provider under InfNfse.
std::string CompNfse1(const NotaDaPagina& n) {
  return "<CompNfse><Nfse><InfNfse Id=\"nfse" + n.Nfse + n.Prestador + "\"><Numero>" + n.Nfse +
         "</Numero><CodigoVerificacao>CV" + n.Nfse +
         "</CodigoVerificacao><DataEmissao>2026-03-10T09:31:00</DataEmissao><IdentificacaoRps><Numero>" + n.Rps +
         "</Numero><Serie>" + n.Serie +
         "</Serie><Tipo>1</Tipo></IdentificacaoRps><Servico><Valores><ValorServicos>80.00</ValorServicos>"
         "</Valores><ItemListaServico>06.01</ItemListaServico><Discriminacao>Corte</Discriminacao>"
         "<CodigoMunicipio>4205407</CodigoMunicipio></Servico><PrestadorServico><IdentificacaoPrestador><Cnpj>" +
         n.Prestador + "</Cnpj></IdentificacaoPrestador></PrestadorServico></InfNfse></Nfse></CompNfse>";
}

std::string Juntar(const Pagina& p, const std::function<std::string(const NotaDaPagina&)>& Nota) {
  std::string r;
  for (const NotaDaPagina& n : p) r += Nota(n);
  return r;
}

// ---- The families

OpcoesCenario Familia(const std::string& Provedor, const std::string& Versao = "") {
  OpcoesCenario o;
  o.Provedor = Provedor;
  o.Versao = Versao;
  return o;
}

struct FamiliaComPagina {
  std::string Nome;
  std::function<std::unique_ptr<Cenario>()> Criar;
  // The whole answer to the query for page P, queued on the scene.
  std::function<void(Cenario&, const Pagina& P)> Responder;
  std::function<void(Cenario&)> Consultar;
  // Its query answers one NFS-e (the first of the page).
  bool UmaNota = false;
  // Its page empties the invoice list first (else the caller's invoices stay in it).
  bool EsvaziaLista = false;
  // Its page states only the NFS-e numbers (neither code nor provider): two listings of
  // one number are not known to be one NFS-e.
  bool SoNumero = false;
};

std::function<std::unique_ptr<Cenario>()> Criar(const OpcoesCenario& o,
                                                const std::function<void(Cenario&)>& Ajustar = {}) {
  return [o, Ajustar] {
    auto s = std::make_unique<Cenario>(o);
    if (Ajustar) Ajustar(*s);
    return s;
  };
}

// A query of kind ATipo over March 2026 and NFS-e 1 to 9 (each family takes what it uses).
TInfConsultaNFSe Consulta(TtpConsulta ATipo) {
  TInfConsultaNFSe inf;
  inf.tpConsulta = ATipo;
  inf.NumeroIniNFSe = "1";
  inf.NumeroFinNFSe = "9";
  inf.NumeroLote = "77";
  inf.DataInicial = EncodeDate(2026, 3, 1);
  inf.DataFinal = EncodeDate(2026, 3, 31);
  inf.CNPJPrestador = kPrestadorB;
  inf.CNPJTomador = "52998224725";
  inf.Pagina = 1;
  return inf;
}

std::function<void(Cenario&)> Consultar(TtpConsulta ATipo) {
  return [ATipo](Cenario& s) { s.c.ConsultarNFSeGenerico(Consulta(ATipo)); };
}

std::string Elemento(const std::string& Nome, const std::string& Conteudo, const std::string& Atributos = "") {
  return "<" + Nome + Atributos + ">" + Conteudo + "</" + Nome + ">";
}

void AbrasfV2(std::vector<FamiliaComPagina>& f) {
  // The base pages: the range and the two services queries (Fiorilli keeps them all).
  const std::string fiorilli = "http://ws.issweb.fiorilli.com.br/";
  for (const auto& [nome, operacao, resposta, tipo] :
       std::vector<std::tuple<std::string, std::string, std::string, TtpConsulta>>{
           {"range", "consultarNfsePorFaixa", "ConsultarNfseFaixaResposta", tcPorFaixa},
           {"services rendered", "consultarNfseServicoPrestado", "ConsultarNfseServicoPrestadoResposta",
            tcServicoPrestado},
           {"services taken", "consultarNfseServicoTomado", "ConsultarNfseServicoTomadoResposta", tcServicoTomado}})
    f.push_back({"ABRASF 2 (Fiorilli), " + nome, Criar(Familia("Fiorilli", "2.00")),
                 [=](Cenario& s, const Pagina& p) {
                   s.Responder(Elemento("ns2:" + operacao + "Response",
                                        Elemento(resposta, "<ListaNfse>" + Juntar(p, CompNfse2) + "</ListaNfse>",
                                                 " xmlns=\"" + kAbrasf2 + "\""),
                                        " xmlns:ns2=\"" + fiorilli + "\""));
                 },
                 Consultar(tipo), false, true});

  // IPM 2.04: its own range and services rendered readers.
  const std::string ipm = "http://ws.ipm.teste/producao";
  OpcoesCenario o = Familia("IPM", "2.04");
  o.NameSpace = {ipm, ipm};
  for (const auto& [nome, resposta, tipo] : std::vector<std::tuple<std::string, std::string, TtpConsulta>>{
           {"range", "ConsultarNfseFaixaResposta", tcPorFaixa},
           {"services rendered", "ConsultarNfseServicoPrestadoResposta", tcServicoPrestado}})
    f.push_back({"IPM 2.04, " + nome, Criar(o),
                 [=](Cenario& s, const Pagina& p) {
                   s.Responder(Elemento("ns1:Resposta",
                                        Elemento("return", Elemento(resposta, "<ListaNfse>" + Juntar(p, CompNfse2) +
                                                                                  "</ListaNfse>",
                                                                    " xmlns=\"" + kAbrasf2 + "\"")),
                                        " xmlns:ns1=\"" + ipm + "\""));
                 },
                 Consultar(tipo), false, true});

  // DataSmart: its range reader.
  const std::string datasmart = "http://ws.datasmart.teste/";
  OpcoesCenario d = Familia("DataSmart", "2.02");
  d.NameSpace = {datasmart, datasmart};
  d.Params = "AliasCidade:cidade_teste";
  f.push_back({"DataSmart, range", Criar(d),
               [=](Cenario& s, const Pagina& p) {
                 s.Responder(Elemento("ns1:ConsultarNfseFaixaResponse",
                                      Elemento("return", EscaparTextoXml("<outputXML>" + Juntar(p, CompNfse2) +
                                                                         "</outputXML>")),
                                      " xmlns:ns1=\"" + datasmart + "\""));
               },
               Consultar(tcPorFaixa)});
}

void AbrasfV1(std::vector<FamiliaComPagina>& f) {
  const std::string abrasf1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";
  // The base's NFS-e query (GovBr keeps it).
  f.push_back({"ABRASF 1 (GovBr)", Criar(Familia("GovBr")),
               [=](Cenario& s, const Pagina& p) {
                 s.Responder(Elemento(
                     "ConsultarNfseResponse",
                     Elemento("outputXML", EscaparTextoXml(Elemento("ConsultarNfseResposta",
                                                                    "<ListaNfse>" + Juntar(p, CompNfse1) + "</ListaNfse>",
                                                                    " xmlns=\"" + abrasf1 + "\""))),
                     " xmlns=\"http://tempuri.org/\""));
               },
               Consultar(tcPorPeriodo), false, true});

  // FISSLex: its own NFS-e query reader.
  OpcoesCenario o = Familia("FISSLex");
  o.ComEnderecos = false;
  o.Catalogo = {std::string("ProRecepcionar=") + kURLProducao + "/arecepcionarloterps.aspx",
                std::string("ProConsultarNFSe=") + kURLProducao + "/aconsultanfse.aspx"};
  f.push_back({"FISSLex", Criar(o),
               [](Cenario& s, const Pagina& p) {
                 s.Responder(Elemento("WS_ConsultaNfse.ExecuteResponse",
                                      "<Consultarnfseresposta><ListaNfse>" + Juntar(p, CompNfse1) +
                                          "</ListaNfse></Consultarnfseresposta>",
                                      " xmlns=\"FISS-LEX\""));
               },
               Consultar(tcPorNumero), false, true});
}

void Proprios(std::vector<FamiliaComPagina>& f) {
  {
    const std::string servico = "http://services.enfsws.es", mensagem = "http://www.equiplano.com.br/esnfs";
    OpcoesCenario o = Familia("Equiplano");
    o.Params = "CodigoCidade:23";
    o.NameSpace = {servico, servico};
    o.XMLNameSpace = {mensagem, mensagem};
    f.push_back({"Equiplano", Criar(o),
                 [=](Cenario& s, const Pagina& p) {
                   const std::string lista = Juntar(p, [](const NotaDaPagina& n) {
                     return "<nfse><nfse><nrNfse>" + n.Nfse + "</nrNfse><cdAutenticacao>AUT" + n.Nfse +
                            "</cdAutenticacao><dtEmissaoNfs>2026-03-06T09:00:00</dtEmissaoNfs><nrRps>" + n.Rps +
                            "</nrRps><nrEmissorRps>" + n.Serie + "</nrEmissorRps><prestador><nrDocumento>" +
                            n.Prestador + "</nrDocumento></prestador></nfse></nfse>";
                   });
                   s.Responder(Elemento(
                       "ns:esConsultarNfseResponse",
                       Elemento("ns:return", EscaparTextoXml(Elemento("esConsultarNfseResposta",
                                                                      "<listaNfse>" + lista + "</listaNfse>",
                                                                      " xmlns=\"" + mensagem + "\""))),
                       " xmlns:ns=\"" + servico + "\""));
                 },
                 Consultar(tcPorNumero)});
  }
  {
    OpcoesCenario o = Familia("Siappa");
    o.WSUser = "1234";
    o.WSChaveAutoriz = "TK9";
    f.push_back({"Siappa", Criar(o),
                 [](Cenario& s, const Pagina& p) {
                   const std::string tag = "Sdt_ws_003_out_cons_nfse_token";
                   s.Responder(Elemento("ws_consulta_nfse_token.ExecuteResponse", Juntar(p, [&](const NotaDaPagina& n) {
                                          return Elemento(tag, "<ws_003_out_nfse_numero>" + n.Nfse +
                                                                   "</ws_003_out_nfse_numero><ws_003_out_status_retorno>S"
                                                                   "</ws_003_out_status_retorno>");
                                        }),
                                        " xmlns=\"issqnwebev3v2\""));
                 },
                 [](Cenario& s) {
                   TInfConsultaNFSe inf = Consulta(tcPorNumero);
                   inf.CodServ = "0601";
                   inf.CodVerificacao = "AB12";
                   s.c.ConsultarNFSeGenerico(inf);
                 },
                 false, false, true});
  }
  {
    const std::string ns = "http://www.prefeitura.sp.gov.br/nfe";
    OpcoesCenario o = Familia("ISSSaoPaulo");
    o.NameSpace = {ns, ns};
    o.CertificadoReal = true;
    f.push_back({"ISSSaoPaulo, services taken", Criar(o),
                 [=](Cenario& s, const Pagina& p) {
                   const std::string nfe = Juntar(p, [](const NotaDaPagina& n) {
                     return "<NFe xmlns=\"\"><ChaveNFe><InscricaoPrestador>39616924</InscricaoPrestador><NumeroNFe>" +
                            n.Nfse + "</NumeroNFe><CodigoVerificacao>CV" + n.Nfse +
                            "</CodigoVerificacao></ChaveNFe><ChaveRPS><SerieRPS>" + n.Serie + "</SerieRPS><NumeroRPS>" +
                            n.Rps + "</NumeroRPS></ChaveRPS><CPFCNPJPrestador><CNPJ>" + n.Prestador +
                            "</CNPJ></CPFCNPJPrestador></NFe>";
                   });
                   const std::string documento =
                       "<RetornoConsulta xmlns=\"" + ns + "\"><Cabecalho xmlns=\"\" Versao=\"1\"><Sucesso>true</Sucesso>"
                       "</Cabecalho>" + nfe + "</RetornoConsulta>";
                   s.Responder(Elemento("ConsultaNFeRecebidasResponse",
                                        Elemento("RetornoXML", EscaparTextoXml(documento)), " xmlns=\"" + ns + "\""));
                 },
                 Consultar(tcServicoTomado)});
  }
  {
    OpcoesCenario o = Familia("AssessorPublico");
    f.push_back({"AssessorPublico",
                 Criar(o,
                       [](Cenario& s) {
                         auto& linhas = s.c.Configuracoes().WebServices().Params;
                         linhas.push_back("ProNameSpace=nfse");
                         linhas.push_back("HomNameSpace=nfse");
                         s.c.Configuracoes().Geral().SetCodigoMunicipio(kMunicipioTeste);
                       }),
                 [](Cenario& s, const Pagina& p) {
                   const std::string notas = Juntar(p, [](const NotaDaPagina& n) {
                     return "<NOTA><COD>" + n.Nfse + "</COD><SEQUENCIA>" + n.Rps + "</SEQUENCIA><RPS>CV" + n.Nfse +
                            "</RPS><LOTE>1</LOTE><SITCOD>1</SITCOD><DATA>05/03/2026</DATA><HORA>10:30:00</HORA>"
                            "<PRESTCPFCNPJ>" + n.Prestador + "</PRESTCPFCNPJ></NOTA>";
                   });
                   s.Responder(Elemento("Nfse.ExecuteResponse", "<Mensagem><NFSE>" + notas + "</NFSE></Mensagem>",
                                        " xmlns=\"nfse\""));
                 },
                 Consultar(tcPorNumero)});
  }
  {
    const std::string ns = "http://agili.cidade.teste/nfse_v_1.00.xsd";
    OpcoesCenario o = Familia("Agili");
    o.ComEnderecos = false;
    o.WSUser.clear();
    o.WSSenha.clear();
    f.push_back({"Agili, range",
                 Criar(o,
                       [=](Cenario& s) {
                         TConfiguracoesNFSe& cfg = s.c.Configuracoes();
                         cfg.WebServices().Params.push_back("ProRecepcionar=https://nfse.cidade.teste/api/"
                                                            "EnviarLoteRps");
                         cfg.WebServices().Params.push_back("ProConsultarNFSePorFaixa=https://nfse.cidade.teste/api/"
                                                            "ConsultarNfseFaixa");
                         cfg.WebServices().Params.push_back("ProXMLNameSpace=" + ns);
                         cfg.Geral().Emitente().WSChaveAcesso = "0123456789abcdef0123456789ABCDEF";
                         cfg.Geral().CNPJPrefeitura = "01234567000199";
                         cfg.Geral().SetCodigoMunicipio(kMunicipioTeste);
                         s.c.Provider()->ConfigSchemas().Validar = false;
                       }),
                 [=](Cenario& s, const Pagina& p) {
                   const std::string lista = Juntar(p, [](const NotaDaPagina& n) {
                     return "<Nfse><Numero>" + n.Nfse + "</Numero><CodigoAutenticidade>AUT-" + n.Nfse +
                            "</CodigoAutenticidade><DataEmissao>2026-03-11T08:15:00</DataEmissao>"
                            "<DeclaracaoPrestacaoServico><IdentificacaoPrestador><CpfCnpj><Cnpj>" +
                            n.Prestador + "</Cnpj></CpfCnpj></IdentificacaoPrestador><Rps><IdentificacaoRps><Numero>" +
                            n.Rps + "</Numero><Serie>" + n.Serie +
                            "</Serie><Tipo>-2</Tipo></IdentificacaoRps></Rps></DeclaracaoPrestacaoServico></Nfse>";
                   });
                   s.ResponderTexto(Elemento("ConsultarNfseFaixaResposta", "<ListaNfse>" + lista + "</ListaNfse>",
                                             " xmlns=\"" + ns + "\""));
                 },
                 Consultar(tcPorFaixa)});
  }
  {
    const std::string ns = "http://www.barueri.sp.gov.br/nfe";
    f.push_back({"ISSBarueri, services taken", Criar(Familia("ISSBarueri")),
                 [=](Cenario& s, const Pagina& p) {
                   const std::string lista = Juntar(p, [](const NotaDaPagina& n) {
                     return "<CompNfe><Nfe><InfNFe><NumeroNfe>" + n.Nfse +
                            "</NumeroNfe><DataEmissao>2026-03-16T09:30:15</DataEmissao><PrestadorServico>"
                            "<IdentificacaoPrestador><CpfCnpj><Cnpj>" + n.Prestador +
                            "</Cnpj></CpfCnpj></IdentificacaoPrestador></PrestadorServico>"
                            "<DeclaracaoPrestacaoServico><InfDeclaracaoPrestacaoServico><Rps><IdentificacaoRps>"
                            "<Numero>" + n.Rps + "</Numero><Serie>" + n.Serie +
                            "</Serie></IdentificacaoRps></Rps></InfDeclaracaoPrestacaoServico>"
                            "</DeclaracaoPrestacaoServico></InfNFe></Nfe></CompNfe>";
                   });
                   const std::string documento = "<?xml version=\"1.0\" encoding=\"utf-8\"?><R><ListaMensagemRetorno>"
                                                 "<Codigo>OK200</Codigo><Mensagem/><Correcao/></ListaMensagemRetorno>"
                                                 "<ListaNfe>" + lista + "</ListaNfe></R>";
                   s.Responder(Elemento("ConsultaNFeRecebidaPeriodoResponse",
                                        Elemento("ConsultaNFeRecebidaPeriodoResult", EscaparTextoXml(documento)),
                                        " xmlns=\"" + ns + "\""));
                 },
                 Consultar(tcServicoTomado), false, true});
  }
  {
    const std::string servico = "https://nfe.vendor.teste/ws_nf/WS_NF_Serv.asmx";
    OpcoesCenario o = Familia("NFEletronica");
    o.WSChaveAcesso = "nick";
    o.WSChaveAutoriz = "Pa55-autoriz";
    o.NameSpace = {servico, servico};
    o.XMLNameSpace = {"https://nfe.vendor.teste/nfse", "https://nfe.vendor.teste/nfse"};
    o.Params = "HostLink:nfe.vendor.teste";
    f.push_back({"NFEletronica", Criar(o),
                 [=](Cenario& s, const Pagina& p) {
                   const std::string notas = Juntar(p, [](const NotaDaPagina& n) {
                     return "<NFSE><NF><Numero>" + n.Nfse + "</Numero><Referencia>" + n.Rps +
                            "</Referencia></NF><Totais><Valor_Total>100.00</Valor_Total></Totais></NFSE>";
                   });
                   s.Responder(Elemento("ConsultaXmlNotaResponse",
                                        Elemento("ConsultaXmlNotaResult", EscaparTextoXml("<XML>" + notas + "</XML>")),
                                        " xmlns=\"" + servico + "\""));
                 },
                 Consultar(tcPorNumero), false, false, true});
  }
  {
    f.push_back({"RLZ", Criar(Familia("RLZ"),
                              [](Cenario& s) { s.c.Configuracoes().Geral().Emitente().WSChaveAcesso = "CHAVE-RLZ"; }),
                 [](Cenario& s, const Pagina& p) {
                   const std::string notas = Juntar(p, [](const NotaDaPagina& n) {
                     return "<nota><codigo>1</codigo><mensagem>Emitida</mensagem><numero>" + n.Nfse +
                            "</numero></nota>";
                   });
                   s.Responder(Elemento("ns1:listarNotasXMLResponse",
                                        Elemento("return", EscaparTextoXml("<notas>" + notas + "</notas>")),
                                        " xmlns:ns1=\"urn:server.issqn\""));
                 },
                 Consultar(tcPorNumero), false, false, true});
  }
  {
    const std::string ns = "https://nfse.geisweb.teste/xsd/envio_lote_rps.xsd";
    OpcoesCenario o = Familia("GeisWeb");
    o.ComEnderecos = false;
    o.Catalogo = {std::string("ProRecepcionar=https://nfse.geisweb.teste/producao/tiete/webservice/"
                              "GeisWebServiceImpl.php")};
    o.XMLNameSpace = {ns, ns};
    o.Params = "AliasCidade:tiete";
    f.push_back({"GeisWeb", Criar(o),
                 [](Cenario& s, const Pagina& p) {
                   const std::string notas = Juntar(p, [](const NotaDaPagina& n) {
                     return "<Nfse><IdentificacaoNfse><NumeroNfse>" + n.Nfse + "</NumeroNfse><CodigoVerificacao>" +
                            Codigo(n) + "</CodigoVerificacao><NumeroRps>" + n.Rps +
                            "</NumeroRps></IdentificacaoNfse><DataEmissao>05/03/2026</DataEmissao>"
                            "<DataLancamento>06/03/2026</DataLancamento></Nfse>";
                   });
                   s.Responder(Elemento(
                       "ns1:ConsultaNfseResponse",
                       Elemento("ConsultaNfseResposta",
                                EscaparTextoXml("<ConsultaNfseResposta>" + notas + "</ConsultaNfseResposta>"),
                                " xsi:type=\"xsd:string\""),
                       " xmlns:ns1=\"urn:geisweb\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""));
                 },
                 Consultar(tcPorNumero)});
  }
  {
    OpcoesCenario o = Familia("Simple");
    o.NameSpace = {"http://tempuri.org", "http://tempuri.org"};
    f.push_back({"Simple, period", Criar(o),
                 [](Cenario& s, const Pagina& p) {
                   const std::string notas = Juntar(p, [](const NotaDaPagina& n) {
                     return "<Nota><sRetorno>Atualizado OK</sRetorno><sContribuinte>" + n.Prestador +
                            "</sContribuinte><iRecibo>" + n.Rps +
                            "</iRecibo><dDataRecibo>2026-03-15</dDataRecibo><iNota>" + n.Nfse + "</iNota><sSerie>" +
                            n.Serie + "</sSerie><dDataEmissao>2026-03-15</dDataEmissao><sCodigoVerificador>XYZ"
                            "</sCodigoVerificador><sSituacao>N</sSituacao><nValorTotal>100.00</nValorTotal></Nota>";
                   });
                   s.Responder(Elemento("ListarNotasResponse", Elemento("ListarNotasResult", notas),
                                        " xmlns=\"http://tempuri.org/\""));
                 },
                 Consultar(tcPorPeriodo)});
  }
  f.push_back({"ISSDSF, period", [] { return dsf::Novo(); },
               [](Cenario& s, const Pagina& p) {
                 const std::string notas = Juntar(p, [](const NotaDaPagina& n) {
                   return "<Nota><NumeroNota>" + n.Nfse + "</NumeroNota><CodigoVerificacao>" + Codigo(n) +
                          "</CodigoVerificacao><InscricaoMunicipalPrestador>0370835</InscricaoMunicipalPrestador>"
                          "<SerieRPS>" + n.Serie + "</SerieRPS><NumeroRPS>" + n.Rps +
                          "</NumeroRPS><SituacaoRPS>N</SituacaoRPS></Nota>";
                 });
                 s.Responder(dsf::Resposta("consultarNota",
                                           dsf::Ret("RetornoConsultaNotas", "<Cabecalho/><Notas>" + notas + "</Notas>")));
               },
               dsf::ConsultarNotas});
  {
    const std::string ns = "http://ws.pc.gif.com.br/";
    f.push_back({"Infisc, range",
                 Criar(Familia("Infisc", "1.01"),
                       [=](Cenario& s) {
                         auto& linhas = s.c.Configuracoes().WebServices().Params;
                         linhas.push_back("ProNameSpace=" + ns);
                         s.c.Configuracoes().Geral().SetCodigoMunicipio(kMunicipioTeste);
                         s.c.Provider()->ConfigSchemas().Validar = false;
                       }),
                 [=](Cenario& s, const Pagina& p) {
                   // The NFS-e as the family's writer makes them.
                   const std::string notas = Juntar(p, [&](const NotaDaPagina& n) {
                     TNFSe nfse;
                     PreencherBasica(nfse);
                     nfse.Numero = n.Nfse;
                     nfse.IdentificacaoRps.Numero = n.Rps;
                     nfse.IdentificacaoRps.Serie = n.Serie;
                     nfse.Prestador.IdentificacaoPrestador.CpfCnpj = n.Prestador;
                     auto w = TNFSeWClass::Criar<TNFSeW_Infisc101>(s.c.Provider());
                     w->NFSe = &nfse;
                     w->GerarXml();
                     return w->Document().Root()->OuterXml();
                   });
                   s.Responder("<resPedidoLoteNFSe xmlns=\"" + ns + "\"><sit>100</sit>" + notas + "</resPedidoLoteNFSe>");
                 },
                 Consultar(tcPorFaixa)});
  }
}

// Families whose query answers one NFS-e: it is an invoice of its own even where the
// caller holds an invoice of its RPS.
void UmaNotaPorConsulta(std::vector<FamiliaComPagina>& f) {
  {
    OpcoesCenario o = Familia("SigISS");
    o.WSUser = "123.456.789-09";
    o.WSSenha = "s3nh@x";
    o.SoapAction = {"urn:sigiss_ws", ""};
    f.push_back({"SigISS", Criar(o),
                 [](Cenario& s, const Pagina& p) {
                   s.Responder(Elemento("ns1:ConsultarNotaPrestadorResponse",
                                        "<DadosNota xsi:type=\"tns:tcDadosNota\"><nota>" + p[0].Nfse + "</nota><num_rps>" +
                                            p[0].Rps + "</num_rps><StatusNFe>1</StatusNFe><autenticidade>AB1"
                                            "</autenticidade><valor>1500,00</valor></DadosNota>",
                                        " xmlns:ns1=\"urn:sigiss_ws\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                                        " xmlns:tns=\"urn:sigiss_ws\""));
                 },
                 Consultar(tcPorNumero), true});
  }
  {
    const std::string servicos = "https://producao.webfisco.teste/issqn/wservice/";
    OpcoesCenario o = Familia("WebFisco");
    o.ComEnderecos = false;
    o.NameSpace = {"http://acao.webfisco.teste/issqn/wservice/wsnfeenvia.php",
                   "http://acao.webfisco.teste/issqn/wservice/wsnfeenvia.php"};
    o.Catalogo = {"ProRecepcionar=*", "ProConsultarNFSe=" + servicos + "wsnfeconsultaxml.php"};
    f.push_back({"WebFisco",
                 Criar(o, [](Cenario& s) { s.c.Configuracoes().Geral().CNPJPrefeitura = "12345678000195"; }),
                 [](Cenario& s, const Pagina& p) {
                   s.Responder(Elemento("ns1:ConsultaNfeResponse",
                                        "<return><item><okk>OK</okk><nfenumero>" + p[0].Nfse +
                                            "</nfenumero><nfenumerorps>" + p[0].Rps +
                                            "</nfenumerorps><nfedata>2026-03-15</nfedata><nfehora>14:30:05</nfehora>"
                                            "<nfeautenticacao>AB12</nfeautenticacao></item></return>",
                                        " xmlns:ns1=\"urn:webfisco\""));
                 },
                 Consultar(tcPorNumero), true});
  }
  {
    const std::string mensagens = "http://servico.cidade.teste/nfse-ws/xmlschema/v1_0";
    const std::string seguranca = "http://servico.cidade.teste/nfse-ws/security";
    OpcoesCenario o = Familia("ISSCambe");
    o.NameSpace = {seguranca, seguranca};
    o.XMLNameSpace = {mensagens, mensagens};
    f.push_back({"ISSCambe, range", Criar(o),
                 [=](Cenario& s, const Pagina& p) {
                   s.Responder(Elemento(
                       "ns2:ConsultarNFSeResponse",
                       "<ns2:ListaDadosNFSeInfo><ns2:DadosNFSe><ns2:EspelhoXML><ns2:NFSe><ns2:identificacaoNFSe>"
                       "<ns2:numero>" + p[0].Nfse + "</ns2:numero><ns2:codigoVerificacao>AB12</ns2:codigoVerificacao>"
                       "<ns2:dataEmissao>2026-03-15T10:30:00</ns2:dataEmissao><ns2:statusNFSe>NORMAL</ns2:statusNFSe>"
                       "</ns2:identificacaoNFSe><ns2:dadosNFSe><ns2:dadosPrestador><ns2:prestadorCNPJ>" +
                           p[0].Prestador +
                           "</ns2:prestadorCNPJ></ns2:dadosPrestador></ns2:dadosNFSe></ns2:NFSe></ns2:EspelhoXML>"
                           "</ns2:DadosNFSe></ns2:ListaDadosNFSeInfo>",
                       " xmlns:ns2=\"" + mensagens + "\""));
                 },
                 Consultar(tcPorPeriodo), true});
  }
}

const std::vector<FamiliaComPagina>& Familias() {
  static const std::vector<FamiliaComPagina> t = [] {
    std::vector<FamiliaComPagina> f;
    AbrasfV2(f);
    AbrasfV1(f);
    Proprios(f);
    UmaNotaPorConsulta(f);
    return f;
  }();
  return t;
}

// The NFS-e numbers of the invoices that hold one, in order.
// The NFS-e numbers of the invoices from APrimeira on, in order.
std::vector<std::string> Numeros(Cenario& s, int APrimeira) {
  std::vector<std::string> r;
  for (int i = APrimeira; i < s.c.NotasFiscais().Count(); ++i) r.push_back(s.c.NotasFiscais().Items(i)->NFSe().Numero);
  return r;
}

}  // namespace

TEST(PaginaFamilias, EveryNFSeOfAPageIsAnInvoiceOfItsOwn) {
  for (const FamiliaComPagina& familia : Familias()) {
    SCOPED_TRACE(familia.Nome);
    std::unique_ptr<Cenario> cenario = familia.Criar();
    Cenario& s = *cenario;
    // The caller's invoice of RPS 15 A that holds its own NFS-e 1 (provider A): never the
    // answer to a page.
    TNFSe& enviada = s.NovaNota("15");
    enviada.Prestador.IdentificacaoPrestador.CpfCnpj = kPrestadorA;
    enviada.Numero = "1";
    // A family that answers one NFS-e gets provider B's NFS-e 1 from RPS 15 A.
    const Pagina pagina = familia.UmaNota ? Pagina{PaginaRepetida()[1]} : PaginaRepetida();
    familia.Responder(s, pagina);
    familia.Consultar(s);
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{}) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");

    // Every NFS-e is an invoice of its own, after the caller's invoice when the page does
    // not empty the list; nothing of the page went into the caller's invoice.
    const int primeira = familia.EsvaziaLista ? 0 : 1;
    std::vector<std::string> esperados, lidos = Numeros(s, primeira);
    for (const NotaDaPagina& n : pagina) esperados.push_back(n.Nfse);
    std::sort(lidos.begin(), lidos.end());
    EXPECT_EQ(lidos, esperados);
    if (!familia.EsvaziaLista && s.c.NotasFiscais().Count() > 0) {
      const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
      EXPECT_EQ(&nota.NFSe(), &enviada);
      EXPECT_EQ(enviada.Numero, "1");
      EXPECT_EQ(enviada.Prestador.IdentificacaoPrestador.CpfCnpj, kPrestadorA);
      EXPECT_FALSE(nota.Confirmada);
      EXPECT_EQ(nota.XmlNfseArmazenado(), "");
    }
  }
}

// A page that lists one NFS-e twice (its number, code and provider) gives it one
// invoice; the other NFS-e of its RPS stays one of its own. A page that states only the
// numbers keeps each listing.
TEST(PaginaFamilias, AnNFSeListedTwiceIsOneInvoice) {
  const Pagina pagina = {{"1", "15", "A", kPrestadorA}, {"2", "15", "A", kPrestadorA}, {"1", "15", "A", kPrestadorA}};
  for (const FamiliaComPagina& familia : Familias()) {
    if (familia.UmaNota) continue;
    SCOPED_TRACE(familia.Nome);
    std::unique_ptr<Cenario> cenario = familia.Criar();
    Cenario& s = *cenario;
    familia.Responder(s, pagina);
    familia.Consultar(s);
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{}) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
    const std::vector<std::string> esperados =
        familia.SoNumero ? std::vector<std::string>{"1", "2", "1"} : std::vector<std::string>{"1", "2"};
    EXPECT_EQ(Numeros(s, 0), esperados);
  }
}

// A clock that moves on a second each time it is asked.
struct TRelogioAndando : platform::IVexaClock {
  TDateTime Momento = EncodeDateTime(2026, 3, 15, 10, 0, 0);
  TDateTime Now() override { return Momento = IncSecond(Momento); }
};

// The merge alerts of a response (its items that name an NFS-e listed more than once).
std::vector<std::string> AlertasDeListagem(const TNFSeWebserviceResponse& r) {
  std::vector<std::string> a;
  for (int i = 0; i < r.Alertas().Count(); ++i)
    if (r.Alertas().Items(i).Descricao.find("mais de uma vez") != std::string::npos)
      a.push_back(r.Alertas().Items(i).Descricao);
  return a;
}

// Two listings of one NFS-e that state the same give one invoice and no alert, though the
// clock moves between their readings: a reader that dates an NFS-e by the moment it reads
// it dates every NFS-e of one answer alike, by the moment of the answer.
TEST(PaginaFamilias, AnNFSeListedTwiceAlikeGivesNoAlert) {
  const Pagina pagina = {{"1", "15", "A", kPrestadorA}, {"1", "15", "A", kPrestadorA}};
  for (const FamiliaComPagina& familia : Familias()) {
    if (familia.UmaNota || familia.SoNumero) continue;
    SCOPED_TRACE(familia.Nome);
    std::unique_ptr<Cenario> cenario = familia.Criar();
    Cenario& s = *cenario;
    TRelogioAndando relogio;
    s.c.Relogio = &relogio;
    familia.Responder(s, pagina);
    familia.Consultar(s);
    const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{}) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
    EXPECT_EQ(Numeros(s, 0), std::vector<std::string>{"1"});
    EXPECT_EQ(AlertasDeListagem(r), std::vector<std::string>{});
  }
}

// Two listings of one NFS-e that state one amount differently: one alert, naming the
// element of the documents that states it and its two texts, though the invoice holds the
// amount in two places; the invoice keeps the first listing's.
TEST(PaginaFamilias, AnAmountListedTwiceDifferentlyIsOneAlertNamingItsElement) {
  const NotaDaPagina nota = {"1", "15", "A", kPrestadorA};
  auto ComIss = [&nota](const std::string& AIss) {
    std::string c = CompNfse2(nota);
    return c.insert(c.find("<DeclaracaoPrestacaoServico>"),
                    "<ValoresNfse><BaseCalculo>80.00</BaseCalculo><Aliquota>2.00</Aliquota><ValorIss>" + AIss +
                        "</ValorIss><ValorLiquidoNfse>80.00</ValorLiquidoNfse></ValoresNfse>");
  };
  Cenario s(Familia("Fiorilli", "2.00"));
  s.Responder(Elemento("ns2:consultarNfsePorFaixaResponse",
                       Elemento("ConsultarNfseFaixaResposta",
                                "<ListaNfse>" + ComIss("1.60") + ComIss("1.80") + "</ListaNfse>",
                                " xmlns=\"" + kAbrasf2 + "\""),
                       " xmlns:ns2=\"http://ws.issweb.fiorilli.com.br/\""));
  Consultar(tcPorFaixa)(s);
  const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
  EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
  EXPECT_EQ(AlertasDeListagem(r),
            std::vector<std::string>{"A NFS-e 1 vem mais de uma vez na resposta com ValoresNfse/ValorIss diferente: "
                                     "\"1.60\" numa listagem e \"1.80\" noutra; fica o valor da primeira."});
  ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
  const TNFSe& n = s.c.NotasFiscais().Items(0)->NFSe();
  EXPECT_DOUBLE_EQ(n.ValoresNfse.ValorIss, 1.6);
  EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIss, 1.6);
}

namespace {

// ---- One NFS-e listed twice, one listing cancelling or substituting it

// What a listing says of the NFS-e: nothing more, its cancellation or its substitution.
enum class TEstadoListagem { Normal, Cancelada, Substituida };

// A family whose listings of NFS-e 1 (RPS 15 A, provider A) state its ISS amount and may
// state it cancelled or substituted, and leave out one element.
struct FamiliaQueCancela {
  std::string Nome;
  std::function<std::unique_ptr<Cenario>()> Criar;
  // A listing in the state given, with its ISS amount, with or without the optional
  // element; "" where the layout states no such state.
  std::function<std::string(TEstadoListagem, const std::string& AIss, bool AComOpcional)> Listagem;
  // The whole answer to the query with these listings, queued on the scene.
  std::function<void(Cenario&, const std::string& AListagens)> Responder;
  std::function<void(Cenario&)> Consultar;
  // The ISS amount's element and the optional one, as the alerts name them.
  std::string Iss, Opcional;
};

// The cancellation group of an ABRASF "CompNfse" (version 2: the date in "DataHora" and the
// provider's CpfCnpj; version 1: "DataHoraCancelamento" and its Cnpj) and its substitution.
std::string GrupoAbrasf(TEstadoListagem AEstado, bool AVersao2) {
  switch (AEstado) {
    case TEstadoListagem::Cancelada:
      return std::string("<NfseCancelamento><Confirmacao><Pedido><InfPedidoCancelamento><IdentificacaoNfse>"
                         "<Numero>1</Numero>") +
             (AVersao2 ? "<CpfCnpj><Cnpj>" + kPrestadorA + "</Cnpj></CpfCnpj>" : "<Cnpj>" + kPrestadorA + "</Cnpj>") +
             "<CodigoMunicipio>4205407</CodigoMunicipio></IdentificacaoNfse><CodigoCancelamento>2"
             "</CodigoCancelamento></InfPedidoCancelamento></Pedido>" +
             (AVersao2 ? "<DataHora>2026-03-12T10:15:00</DataHora>"
                       : "<DataHoraCancelamento>2026-03-12T10:15:00</DataHoraCancelamento>") +
             "</Confirmacao></NfseCancelamento>";
    case TEstadoListagem::Substituida:
      return "<NfseSubstituicao><SubstituicaoNfse><NfseSubstituidora>330</NfseSubstituidora></SubstituicaoNfse>"
             "</NfseSubstituicao>";
    default:
      return "";
  }
}

// NFS-e 1 in an ABRASF layout (its "CompNfse" as Comp makes it) with its ISS amount put in
// before ANtes, its discrimination left out unless AComOpcional, and the group of its state.
std::string ListagemAbrasf(const std::function<std::string(const NotaDaPagina&)>& Comp, bool AVersao2,
                           TEstadoListagem AEstado, const std::string& AIss, bool AComOpcional) {
  std::string c = Comp({"1", "15", "A", kPrestadorA});
  if (AVersao2)
    c.insert(c.find("<DeclaracaoPrestacaoServico>"),
             "<ValoresNfse><BaseCalculo>80.00</BaseCalculo><Aliquota>2.00</Aliquota><ValorIss>" + AIss +
                 "</ValorIss><ValorLiquidoNfse>80.00</ValorLiquidoNfse></ValoresNfse>");
  else
    c.insert(c.find("</Valores>"), "<ValorIss>" + AIss + "</ValorIss>");
  if (!AComOpcional) c = StringReplace(c, "<Discriminacao>Corte</Discriminacao>", "", rfReplaceAll);
  return c.insert(c.rfind("</CompNfse>"), GrupoAbrasf(AEstado, AVersao2));
}

const std::vector<FamiliaQueCancela>& FamiliasQueCancelam() {
  static const std::vector<FamiliaQueCancela> t = [] {
    std::vector<FamiliaQueCancela> f;
    const std::string fiorilli = "http://ws.issweb.fiorilli.com.br/";
    f.push_back({"ABRASF 2 (Fiorilli)", Criar(Familia("Fiorilli", "2.00")),
                 [](TEstadoListagem e, const std::string& iss, bool opcional) {
                   return ListagemAbrasf(CompNfse2, true, e, iss, opcional);
                 },
                 [=](Cenario& s, const std::string& l) {
                   s.Responder(Elemento("ns2:consultarNfsePorFaixaResponse",
                                        Elemento("ConsultarNfseFaixaResposta", "<ListaNfse>" + l + "</ListaNfse>",
                                                 " xmlns=\"" + kAbrasf2 + "\""),
                                        " xmlns:ns2=\"" + fiorilli + "\""));
                 },
                 Consultar(tcPorFaixa), "ValoresNfse/ValorIss", "Servico/Discriminacao"});
    const std::string abrasf1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";
    f.push_back({"ABRASF 1 (GovBr)", Criar(Familia("GovBr")),
                 [](TEstadoListagem e, const std::string& iss, bool opcional) {
                   return ListagemAbrasf(CompNfse1, false, e, iss, opcional);
                 },
                 [=](Cenario& s, const std::string& l) {
                   s.Responder(Elemento("ConsultarNfseResponse",
                                        Elemento("outputXML", EscaparTextoXml(Elemento(
                                                                  "ConsultarNfseResposta",
                                                                  "<ListaNfse>" + l + "</ListaNfse>",
                                                                  " xmlns=\"" + abrasf1 + "\""))),
                                        " xmlns=\"http://tempuri.org/\""));
                 },
                 Consultar(tcPorPeriodo), "Valores/ValorIss", "Servico/Discriminacao"});
    // Simple: its own layout, the cancellation a situation "C", no substitution.
    OpcoesCenario simple = Familia("Simple");
    simple.NameSpace = {"http://tempuri.org", "http://tempuri.org"};
    f.push_back({"Simple", Criar(simple),
                 [](TEstadoListagem e, const std::string& iss, bool opcional) -> std::string {
                   if (e == TEstadoListagem::Substituida) return "";
                   return "<Nota><sRetorno>Atualizado OK</sRetorno><sContribuinte>" + kPrestadorA +
                          "</sContribuinte><iRecibo>15</iRecibo><dDataRecibo>2026-03-15</dDataRecibo><iNota>1</iNota>"
                          "<sSerie>A</sSerie>" + (opcional ? "<dDataEmissao>2026-03-15</dDataEmissao>" : "") +
                          "<sCodigoVerificador>XYZ</sCodigoVerificador><sSituacao>" +
                          (e == TEstadoListagem::Cancelada ? "C" : "N") +
                          "</sSituacao><nValorTotal>80.00</nValorTotal><nValorIss>" + iss + "</nValorIss></Nota>";
                 },
                 [](Cenario& s, const std::string& l) {
                   s.Responder(Elemento("ListarNotasResponse", Elemento("ListarNotasResult", l),
                                        " xmlns=\"http://tempuri.org/\""));
                 },
                 Consultar(tcPorPeriodo), "Nota/nValorIss", "Nota/dDataEmissao"});
    return f;
  }();
  return t;
}

// What a listing's document holds inside its root element (the stored document may
// declare on its root the namespaces in scope where it stood).
std::string Conteudo(const std::string& AListagem) {
  const size_t de = AListagem.find('>') + 1;
  return AListagem.substr(de, AListagem.rfind('<') - de);
}

}  // namespace

// One NFS-e listed twice, one of the listings cancelling or substituting it, in an ABRASF
// layout of each version and a family's own one, through the one rule of every reader: the
// XML stored (what the emitter writes to the note and the file saved) and the invoice say
// the same. A cancellation or substitution the invoice takes is in the stored document,
// whichever listing carried it (where one cancels and the other names the substitute, no
// document holds both: the later one's is taken, and the alert names what the other
// states); where the two listings state the ISS amount differently, the invoice holds the
// stored listing's and the alert names the element, its two texts and the one kept; what
// the stored listing leaves out and the other states is alerted.
TEST(PaginaFamilias, ACancellingListingIsTheStoredOneAndTheInvoiceSaysWhatItStates) {
  using E = TEstadoListagem;
  const std::string prefixo = "A NFS-e 1 vem mais de uma vez na resposta ";
  struct Caso {
    const char* Nome;
    E Estados[2];  // what each listing says
    std::string Iss[2];
    bool Opcional[2];  // the listing states the optional element
    int Guardada;      // the listing stored: the invoice ends in its state
    double IssFinal;
    // The alerts (%I: the ISS amount's element, %O: the optional one).
    std::vector<std::string> Alertas;
  };
  const std::string guardada = prefixo + "e o XML guardado, o da listagem que traz o cancelamento ou a substituição, ";
  const std::string issDaSegunda = prefixo +
                                   "com %I diferente: \"1.60\" numa listagem e \"1.80\" noutra; fica o valor da "
                                   "segunda, a do XML guardado, que traz o cancelamento ou a substituição.";
  const std::vector<Caso> casos = {
      {"cancelled without an element, then plain with it", {E::Cancelada, E::Normal}, {"1.60", "1.60"}, {false, true},
       0, 1.6, {guardada + "não traz %O, que outra listagem declara; a nota tem esses dados."}},
      {"substituted without an element, then plain with it", {E::Substituida, E::Normal}, {"1.60", "1.60"},
       {false, true}, 0, 1.6, {guardada + "não traz %O, que outra listagem declara; a nota tem esses dados."}},
      {"plain, then cancelled with another ISS amount", {E::Normal, E::Cancelada}, {"1.60", "1.80"}, {true, true}, 1,
       1.8, {issDaSegunda}},
      {"plain, then substituted with another ISS amount", {E::Normal, E::Substituida}, {"1.60", "1.80"}, {true, true},
       1, 1.8, {issDaSegunda}},
      {"cancelled, then plain with another ISS amount", {E::Cancelada, E::Normal}, {"1.60", "1.80"}, {true, true}, 0,
       1.6, {prefixo + "com %I diferente: \"1.60\" numa listagem e \"1.80\" noutra; fica o valor da primeira."}},
      // No listing holds both: the later one's is taken, the other one's named.
      {"substituted, then cancelled", {E::Substituida, E::Cancelada}, {"1.60", "1.60"}, {true, true}, 1, 1.6,
       {guardada + "não traz SubstituicaoNfse/NfseSubstituidora, que outra listagem declara; o cancelamento e a "
                   "substituição da nota ficam os do XML guardado."}},
  };
  for (const FamiliaQueCancela& familia : FamiliasQueCancelam()) {
    for (const Caso& k : casos) {
      std::string listagens[2];
      for (int i = 0; i < 2; ++i) listagens[i] = familia.Listagem(k.Estados[i], k.Iss[i], k.Opcional[i]);
      if (listagens[0].empty() || listagens[1].empty()) continue;
      SCOPED_TRACE(familia.Nome + ", " + k.Nome);
      std::unique_ptr<Cenario> cenario = familia.Criar();
      Cenario& s = *cenario;
      s.c.Configuracoes().Arquivos().Salvar = true;
      s.c.Configuracoes().Arquivos().PathNFSe = (s.dir / "nfse").string();
      familia.Responder(s, listagens[0] + listagens[1]);
      familia.Consultar(s);
      const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
      EXPECT_EQ(CodigosErro(r), std::vector<std::string>{}) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
      ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
      const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
      const TNFSe& n = nota.NFSe();

      // The invoice: its state and the ISS amount of the stored listing.
      const E estado = k.Estados[k.Guardada];
      EXPECT_EQ(n.SituacaoNfse, estado == E::Cancelada ? snCancelado : snNormal);
      EXPECT_EQ(n.NfseSubstituidora, estado == E::Substituida ? "330" : "");
      EXPECT_DOUBLE_EQ(n.Servico.Valores.ValorIss, k.IssFinal);

      // The stored document is the cancelling (substituting) listing as it came, and so is
      // the file saved.
      const std::string guardado = nota.GetXmlNfse();
      EXPECT_NE(guardado.find(Conteudo(listagens[k.Guardada])), std::string::npos) << guardado;
      ASSERT_TRUE(std::filesystem::exists(nota.NomeArq)) << nota.NomeArq;
      EXPECT_NE(testsupport::ReadFile(nota.NomeArq).find(Conteudo(listagens[k.Guardada])), std::string::npos);

      // The stored document read on its own says what the invoice says.
      std::unique_ptr<Cenario> outro = familia.Criar();
      ASSERT_TRUE(outro->c.NotasFiscais().LoadFromString(guardado)) << outro->c.NotasFiscais().ErroCarga;
      const TNFSe& lida = outro->c.NotasFiscais().Items(0)->NFSe();
      EXPECT_EQ(lida.SituacaoNfse, n.SituacaoNfse);
      EXPECT_EQ(lida.NfseSubstituidora, n.NfseSubstituidora);
      EXPECT_DOUBLE_EQ(lida.Servico.Valores.ValorIss, n.Servico.Valores.ValorIss);

      std::vector<std::string> esperados;
      for (std::string a : k.Alertas)
        esperados.push_back(StringReplace(StringReplace(a, "%I", familia.Iss, rfReplaceAll), "%O", familia.Opcional,
                                          rfReplaceAll));
      EXPECT_EQ(AlertasDeListagem(r), esperados);
    }
  }
}

// One NFS-e listed twice, one listing cancelling or substituting it, one of the two stating
// its ISS amount in a text that is no number ("1,6O"), in every order: the invoice holds the
// number the other listing states, never 0, and no alert says it read as 0. Where the
// stored listing is the one with the unreadable text, the alert of the merge names its
// element, with the text, among those the stored XML does not carry; where it is the
// other one, nothing is alerted (the stored XML and the invoice agree). Where both are
// unreadable the invoice holds 0 and the reading's alert stays.
TEST(PaginaFamilias, AnUnreadableAmountOfOneListingIsToldAsTheInvoiceHoldsIt) {
  using E = TEstadoListagem;
  const std::string ilegivel = "1,6O";
  for (const FamiliaQueCancela& familia : FamiliasQueCancelam()) {
    for (const E estado : {E::Cancelada, E::Substituida}) {
      if (familia.Listagem(estado, "1.60", true).empty()) continue;
      for (const int comEstado : {0, 1}) {
        for (const int comIlegivel : {0, 1, 2}) {  // 2: both
          E estados[2] = {E::Normal, E::Normal};
          estados[comEstado] = estado;
          std::string iss[2] = {"1.60", "1.60"};
          if (comIlegivel == 2)
            iss[0] = iss[1] = ilegivel;
          else
            iss[comIlegivel] = ilegivel;
          SCOPED_TRACE(familia.Nome + ", " + (estado == E::Cancelada ? "cancelled" : "substituted") + " listing " +
                       std::to_string(comEstado + 1) + ", unreadable in " +
                       (comIlegivel == 2 ? std::string("both") : "listing " + std::to_string(comIlegivel + 1)));
          std::unique_ptr<Cenario> cenario = familia.Criar();
          Cenario& s = *cenario;
          familia.Responder(s, familia.Listagem(estados[0], iss[0], true) + familia.Listagem(estados[1], iss[1], true));
          familia.Consultar(s);
          const TNFSeConsultaNFSeResponse& r = s.c.WebService().ConsultaNFSe();
          EXPECT_EQ(CodigosErro(r), std::vector<std::string>{});
          ASSERT_EQ(s.c.NotasFiscais().Count(), 1);
          const TNotaFiscal& nota = *s.c.NotasFiscais().Items(0);
          EXPECT_EQ(nota.NFSe().SituacaoNfse, estado == E::Cancelada ? snCancelado : snNormal);
          // The stored listing is the one that cancels or substitutes, as it came.
          EXPECT_NE(nota.GetXmlNfse().find(Conteudo(familia.Listagem(estados[comEstado], iss[comEstado], true))),
                    std::string::npos);
          // The alerts of the unreadable amount (an amount a layout does not state and the
          // reader computes is told once per NFS-e too: ValoresDeclaradosFamiliasTest).
          std::vector<std::string> alertas;
          int calculados = 0;
          for (int i = 0; i < r.Alertas().Count(); ++i) {
            const std::string& a = r.Alertas().Items(i).Descricao;
            if (AlertaDeValorCalculado(a))
              ++calculados;
            else
              alertas.push_back(a);
          }
          EXPECT_LE(calculados, 1);
          if (comIlegivel == 2) {
            EXPECT_DOUBLE_EQ(nota.NFSe().Servico.Valores.ValorIss, 0);
            EXPECT_NE(std::find(alertas.begin(), alertas.end(),
                                "Valor ilegível em " + familia.Iss + " da NFS-e 1: \"" + ilegivel + "\" (lido como 0)"),
                      alertas.end())
                << testing::PrintToString(alertas);
            continue;
          }
          EXPECT_DOUBLE_EQ(nota.NFSe().Servico.Valores.ValorIss, 1.6);
          std::vector<std::string> esperados;
          if (comIlegivel == comEstado)
            esperados.push_back("A NFS-e 1 vem mais de uma vez na resposta e o XML guardado, o da listagem que traz o "
                                "cancelamento ou a substituição, não traz " +
                                familia.Iss + " (\"" + ilegivel +
                                "\", ilegível), que outra listagem declara; a nota tem esses dados.");
          EXPECT_EQ(alertas, esperados);
        }
      }
    }
  }
}

// What the caller sent: the answer's NFS-e go into the caller's invoices by the whole
// RPS identification, each invoice taking one; an NFS-e no invoice is left for is a new
// one. The caller holds RPS 15 in series A and B; the answer gives NFS-e 901 from 15 B,
// then 902 and 903 both from 15 A.
TEST(PaginaFamilias, AnswersToWhatWasSentGoIntoItsInvoicesByTheWholeRpsIdentification) {
  const std::string fiorilli = "http://ws.issweb.fiorilli.com.br/";
  const std::string abrasf1 = "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd";
  const Pagina lote = {{"901", "15", "B", kPrestadorA}, {"902", "15", "A", kPrestadorA}, {"903", "15", "A", kPrestadorA}};
  struct Caso {
    std::string Nome;
    OpcoesCenario Opcoes;
    std::function<std::string(const Pagina&)> Resposta;
    std::function<const TNFSeWebserviceResponse&(Cenario&)> Executar;
    Pagina Notas;
    // The NFS-e numbers of the invoices of 15 A and 15 B afterwards, and how many new ones.
    std::string Serie15A, Serie15B;
    int Novas;
  };
  const std::vector<Caso> casos = {
      {"ABRASF 2 (Fiorilli), synchronous lot", Familia("Fiorilli", "2.00"),
       [&](const Pagina& p) {
         return Elemento("ns2:recepcionarLoteRpsSincronoResponse",
                         Elemento("EnviarLoteRpsSincronoResposta",
                                  "<NumeroLote>1</NumeroLote><ListaNfse>" + Juntar(p, CompNfse2) + "</ListaNfse>",
                                  " xmlns=\"" + kAbrasf2 + "\""),
                         " xmlns:ns2=\"" + fiorilli + "\"");
       },
       [](Cenario& s) -> const TNFSeWebserviceResponse& {
         s.c.Emitir("1", meLoteSincrono, false);
         return s.c.WebService().Emite();
       },
       lote, "902", "901", 1},
      {"ABRASF 2 (Fiorilli), query by RPS", Familia("Fiorilli", "2.00"),
       [&](const Pagina& p) {
         return Elemento("ns2:consultarNfsePorRpsResponse",
                         Elemento("ConsultarNfseRpsResposta", Juntar(p, CompNfse2), " xmlns=\"" + kAbrasf2 + "\""),
                         " xmlns:ns2=\"" + fiorilli + "\"");
       },
       [](Cenario& s) -> const TNFSeWebserviceResponse& {
         s.c.ConsultarNFSePorRps("15", "B", "1");
         return s.c.WebService().ConsultaNFSeporRps();
       },
       {lote[0]}, "", "901", 0},
      {"ABRASF 1 (GovBr), lot query", Familia("GovBr"),
       [&](const Pagina& p) {
         return Elemento("ConsultarLoteRpsResponse",
                         Elemento("outputXML", EscaparTextoXml(Elemento(
                                                   "ConsultarLoteRpsResposta",
                                                   "<ListaNfse>" + Juntar(p, CompNfse1) + "</ListaNfse>",
                                                   " xmlns=\"" + abrasf1 + "\""))),
                         " xmlns=\"http://tempuri.org/\"");
       },
       [](Cenario& s) -> const TNFSeWebserviceResponse& {
         s.c.ConsultarLoteRps("P1", "1");
         return s.c.WebService().ConsultaLoteRps();
       },
       lote, "902", "901", 1},
  };
  for (const Caso& k : casos) {
    SCOPED_TRACE(k.Nome);
    Cenario s(k.Opcoes);
    TNFSe& a = s.NovaNota("15");
    TNFSe& b = s.NovaNota("15");
    b.IdentificacaoRps.Serie = "B";
    s.Responder(k.Resposta(k.Notas));
    const TNFSeWebserviceResponse& r = k.Executar(s);
    EXPECT_EQ(CodigosErro(r), std::vector<std::string>{}) << (r.Erros().Count() ? r.Erros().Items(0).Descricao : "");
    EXPECT_EQ(a.Numero, k.Serie15A);
    EXPECT_EQ(a.IdentificacaoRps.Serie, "A");
    EXPECT_EQ(b.Numero, k.Serie15B);
    EXPECT_EQ(b.IdentificacaoRps.Serie, "B");
    EXPECT_EQ(s.c.NotasFiscais().Count(), 2 + k.Novas);
    for (int i = 2; i < s.c.NotasFiscais().Count(); ++i) EXPECT_EQ(s.c.NotasFiscais().Items(i)->NFSe().Numero, "903");
  }
}

}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa::teste
